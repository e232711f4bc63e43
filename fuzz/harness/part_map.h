// Where the library's addresses land in an emulated part, worked out from
// the part's datasheet geometry and the options the library holds, the way
// the chip decodes them. The harness uses it to know which cells a reported
// transfer names.
#pragma once

#include <cstdint>
#include <span>

#include "api/driver_state.h"
#include "sim/parts/eeprom_24xx.h"
#include "sim/parts/eeprom_93xx.h"

namespace oru::robust {

// The part in COM1's socket: at most one of the two is set.
struct PartView {
  sim::Eeprom24xx* i2c = nullptr;  // a 24xx part
  std::uint8_t pins = 0;           // its address pins A2..A0 as wired
  sim::Eeprom93xx* mw = nullptr;   // a 93xx part

  // The memory cells; empty for the empty socket.
  std::span<const std::uint8_t> Memory() const;
  // A write cycle is under way at nowUs (finishing one that is due).
  bool Busy(std::uint64_t nowUs) const;
};

// A 24xx part as the library's I2C options address it.
class I2cMap {
 public:
  I2cMap(const sim::Eeprom24xx& part, std::uint8_t pins, const DriverState& state);

  // The library sends as many memory address bytes as the part takes; else
  // the part reads address bytes as data and the other way round.
  bool Matches() const { return matches_; }
  // The device address (bits 7..1) selects the part.
  bool Addressed(std::int32_t device) const;
  // The cell the address phase sets, block-select bits of the device
  // address included.
  std::uint32_t Start(std::int32_t device, std::int32_t memory) const;
  // The cell data byte i of a write frame lands in: wrapped within the page.
  std::uint32_t WriteCell(std::uint32_t start, std::int32_t i) const;
  // The cell byte i of a read comes from: rolled over at the end of memory.
  std::uint32_t ReadCell(std::uint32_t start, std::int32_t i) const;

 private:
  sim::Eeprom24xxGeometry geometry_;  // size, page, address bytes
  std::uint8_t pins_;                 // A2..A0 as wired
  std::uint8_t blockMask_;            // device address bits 3..1 that select a block
  bool matches_;                      // the address widths agree
};

// A 93xx part as the library's Microwire options address it.
class MwMap {
 public:
  MwMap(const sim::Eeprom93xx& part, const DriverState& state);

  // The organisation and the address field width agree.
  bool Matches() const { return matches_; }
  // Bytes per unit: 2 (16-bit organisation) or 1.
  std::int32_t UnitBytes() const { return unitBytes_; }
  // The units a transfer of count bytes from byte address moves.
  std::int32_t Units(std::int32_t count) const;
  // The unit the i-th unit of a transfer from byte address names.
  std::uint32_t Unit(std::int32_t address, std::int32_t i) const;
  // The protect register keeps unit from being written.
  bool Protected(std::uint32_t unit) const;
  // What PRREAD gives, as MwSecRead reports it (the word address times 2).
  std::int32_t ProtectRegisterAsRead() const;

 private:
  const sim::Eeprom93xx& part_;  // the chip
  std::int32_t fieldBits_;       // its address field width
  std::int32_t unitBytes_;       // its unit size
  std::uint32_t units_;          // its units
  bool matches_;                 // the library's options agree with it
};

}  // namespace oru::robust
