// The dump command's text: 16 bytes a line, as hex and as text, in the
// layout of `hexdump -C`.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orutool {

// bytes, which start at address: "00000010  41 42 ... |AB..|" lines; a line
// equal to the one before it is shown once as "*"; a last line gives the
// address after the end.
std::string HexDump(std::uint32_t address, std::span<const std::uint8_t> bytes);

}  // namespace orutool
