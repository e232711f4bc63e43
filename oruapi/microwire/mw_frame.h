// 93-series instruction frames and the one-instruction exchanges built on
// them.
//
// A frame is a 16-bit pattern sent wide, MwCommandBits() + 4 bits long:
//   bit 15      a leading zero clock
//   bit 14      the start bit (1)
//   bits 13-12  the opcode
//   bits 11 ... the address field, MwCommandBits() bits, most significant first
// The bits below the address field are 0 and never sent.
#pragma once

#include <cstdint>

namespace oru {

// Instruction patterns (opcode and fixed address bits), from the 93xx
// datasheets. The protect-register instructions are sent with the
// programmer's auxiliary output (the part's PRE pin) on.
inline constexpr std::uint16_t kMwRead = 0x6000;     // 1 10 address
inline constexpr std::uint16_t kMwWrite = 0x5000;    // 1 01 address, then the data
inline constexpr std::uint16_t kMwEwen = 0x4C00;     // 1 00 11x..x
inline constexpr std::uint16_t kMwEwds = 0x4000;     // 1 00 00x..x
inline constexpr std::uint16_t kMwPren = 0x4C00;     // as EWEN, PRE high
inline constexpr std::uint16_t kMwPrClear = 0x7FFF;  // 1 11 1..1, PRE high
inline constexpr std::uint16_t kMwPrWrite = 0x5000;  // 1 01 address, PRE high
inline constexpr std::uint16_t kMwPrRead = 0x6000;   // 1 10 0..0, PRE high
inline constexpr std::uint16_t kMwPrds = 0x4000;     // as EWDS, PRE high

// The width of the address field: mwAddressBits, plus one in 8-bit
// organisation. Worked out anew at every call. Never overflows: a width past
// the usable range stays past it.
std::int32_t MwCommandBits();

// True when MwCommandBits() lies in 1..12, the widths a frame can carry.
// Nothing is sent with any other width.
bool MwCommandBitsUsable();

// The length of every frame: MwCommandBits() + 4; 0 with an unusable width.
std::int32_t MwFrameBits();

// pattern with the low MwCommandBits() bits of address in its address
// field: ((address << (12 - n)) & 0x0FFF) | pattern. Higher address bits are
// dropped, so addresses wrap at the device size. With an unusable width the
// field stays empty (pattern alone).
std::uint16_t MwEncode(std::uint16_t pattern, std::uint16_t address);
inline std::uint16_t MwEncodeRead(std::uint16_t address) { return MwEncode(kMwRead, address); }
inline std::uint16_t MwEncodeWrite(std::uint16_t address) { return MwEncode(kMwWrite, address); }

// Select, the frame (bitCount bits, wide), release. True when the release
// was confirmed.
bool MwSendInstruction(std::uint16_t frame, std::int32_t bitCount);

// Select, the frame, readBits bits clocked in, release. Returns the bits.
std::int32_t MwSendInstructionRead(std::uint16_t frame, std::int32_t bitCount,
                                   std::int32_t readBits);

// EWEN / EWDS, each one whole instruction. True when the release was
// confirmed; callers carry on either way.
bool MwWriteEnable();
bool MwWriteDisable();

}  // namespace oru
