// Powering the part in the socket on for a command, and saying why when the
// programmer cannot be reached.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "oruchip/chip.h"

namespace orutool {

// Powers part on through the library (what answers is checked by
// CheckPart). nowUs is the clock of bounded waits. Throws ToolError
// (device) saying why when the programmer cannot be reached; the link is
// closed again then.
std::unique_ptr<Chip> PowerOnChip(const PartInfo& part, const LinkOptions& link,
                                  std::function<std::uint64_t()> nowUs);

}  // namespace orutool
