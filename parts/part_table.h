// The serial EEPROMs the project knows, one row per part, with the facts of
// the common datasheets: size, page, how the part is addressed, the
// organisations it offers, its protect register, its self-timed write cycle.
//
// Every client reads these rows: the simulated programmer builds its parts
// from them, orutool shows and drives them. A new part is one row here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace oru::parts {

enum class Bus : std::uint8_t { kI2c, kMicrowire };

struct Part {
  std::string_view name;  // lower case, without maker or series letters: "24c02", "93c46"
  Bus bus;                // I2C (24-series) or Microwire (93-series)
  std::uint32_t size;     // bytes of memory

  // I2C: the write page, the bytes one write cycle programs (a write frame
  // wraps within it). Microwire: 0; a cycle programs one memory unit.
  std::uint32_t pageSize;
  // I2C: memory address bytes after the device address, 1 or 2.
  int addressBytes;
  // I2C: device-address bits that carry the memory address bits above the
  // address bytes, in the place of the low address pins A0.., 0 to 3.
  int blockBits;
  // I2C: the part has no address pins and answers every device address.
  bool noPins;

  // Microwire: address bits of an instruction in x16 organisation (the x8
  // organisation takes one more); the field counts don't-care bits too.
  int addressBits;
  // Microwire: an ORG pin chooses x8 (low) or x16 (high or left open); a
  // part without one is x16 only.
  bool orgPin;
  // Microwire: a protect register (the 93s parts, with their PRE pin).
  bool protect;

  // The longest self-timed write cycle (tWR, tWP) the datasheets give: a
  // page (I2C) or one memory unit or register write (Microwire).
  std::uint32_t writeCycleMs;
  // Microwire: the longest cycle of ERAL and WRAL, which program the whole
  // array. I2C: 0.
  std::uint32_t wholeArrayCycleMs;
};

// How many parts the table holds, for tables of one row per part that are
// built without the heap.
inline constexpr std::size_t kPartCount = 23;

// Every part, I2C parts first, each family by size.
std::span<const Part> Table();

// The part called name exactly (lower case, as in the table); nullptr when
// there is none.
const Part* Find(std::string_view name);

// Microwire: the address bits of an instruction in the x8 (byteOrg) or x16
// organisation.
constexpr int MicrowireAddressBits(const Part& part, bool byteOrg) {
  return byteOrg ? part.addressBits + 1 : part.addressBits;
}

}  // namespace oru::parts
