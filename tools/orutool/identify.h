// Telling which part sits in the socket with reads that cannot write it:
// the address width and block-select answers (I2C), the address width
// (Microwire), and for parts that differ only in size, whether the content
// repeats at the smaller size (a smaller part ignores the higher address
// bits, so its memory shows again above its size).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "parts.h"

namespace orutool {

struct Identity {
  bool answered = false;               // a part answered at all
  std::string found;                   // what the reads showed, in words
  std::vector<const PartInfo*> parts;  // every part it may be, in the table's order
  bool contentSilent = false;          // uniform content left the size open: "cannot tell"
};

// With an I2C link open: the part whose address pins are wired as the bits
// of pins (0: all low, device address 0xA0). A part that takes one memory address byte is read with
// two only with the low one equal to its byte at address 0, which it then writes back unchanged;
// the wait for that write cycle is bounded on nowUs. The address width is left set up for one byte.
Identity IdentifyI2c(bool externalPower, int pins, const std::function<std::uint64_t()>& nowUs);

// With a Microwire link open: the ones read before the first 0 of a READ
// sent with fewer address bits than any part has (see IdentifyMw); 16 when
// nothing drove the data output low. The setup is left changed.
int MwProbeOnes(bool externalPower);

// With a Microwire link open: a READ sent with fewer address bits than any
// part has; the part takes the clocks that follow (data line high) as its
// missing address bits, then drives its dummy 0, so the ones read before
// the first 0 count the missing bits, and no 0 at all means an empty
// socket. The setup is left changed.
Identity IdentifyMw(bool externalPower);

// Whether part is one the identity allows.
bool Fits(const Identity& identity, const PartInfo& part);

// "24c01, 24c02".
std::string PartNames(const std::vector<const PartInfo*>& parts);

// Reads bytes at a byte address; throws ToolError (device) when refused.
using ChipReader =
    std::function<std::vector<std::uint8_t>(std::uint32_t address, std::uint32_t count)>;

// Narrows identity.parts by size: for each size S below the largest, the
// content at S + x is compared with that at x in a few windows inside the
// smallest size. Content that differs means a larger part; content that
// repeats (and is not uniform) means a part of size S at most. Adds what it
// saw to identity.found.
void NarrowBySize(Identity& identity, const ChipReader& read);

}  // namespace orutool
