/*
 * Turns the library's address arguments into emulated cell indices the way each chip decodes them.
 * PartView reads memory and busy state from whichever part type is set. I2cMap folds
 * device-address block bits into a 24xx cell and wraps writes within a page. MwMap converts byte
 * addresses to 93xx units, masks them to the chip's field width and reads the protect register.
 * Each map also records whether the library's configured widths agree with the chip.
 */
#include "harness/part_map.h"

#include <limits>

namespace oru::robust {

std::span<const std::uint8_t> PartView::Memory() const {
  if (i2c != nullptr) return i2c->memory();
  if (mw != nullptr) return mw->memory();
  return {};
}

bool PartView::Busy(std::uint64_t nowUs) const {
  if (i2c != nullptr) return i2c->Busy(nowUs);
  if (mw != nullptr) {
    // Tick advances the part to nowUs first, so a write cycle already due is finished before
    // busy() is read.
    mw->Tick(nowUs);
    return mw->busy();
  }
  return false;
}

// blockMask_ takes the device-address bits that one-address-byte parts use as high address bits: a
// 2048-byte part gives 2047>>8 = 7. Two-byte parts get 0.
I2cMap::I2cMap(const sim::Eeprom24xx& part, std::uint8_t pins, const DriverState& state)
    : geometry_(part.geometry()),
      pins_(pins & 0x7),
      blockMask_(
          static_cast<std::uint8_t>(geometry_.addressBytes == 1 ? (geometry_.size - 1) >> 8 : 0)),
      matches_((state.i2cWordAddress != 0) == (geometry_.addressBytes == 2)) {}

bool I2cMap::Addressed(std::int32_t device) const {
  const auto byte = static_cast<std::uint32_t>(device) & 0xFE;
  // Pin bits used for block select are ignored; e.g. blockMask_ 3 leaves pinMask 4, so only A2
  // must match.
  const std::uint32_t pinMask = 0x7u & ~std::uint32_t{blockMask_};
  return (byte >> 4) == 0xA && ((byte >> 1) & pinMask) == (pins_ & pinMask);
}

std::uint32_t I2cMap::Start(std::int32_t device, std::int32_t memory) const {
  const auto address = static_cast<std::uint32_t>(memory);
  const std::uint32_t high = geometry_.addressBytes == 2
                                 ? (address >> 8) & 0xFF
                                 : ((static_cast<std::uint32_t>(device) & 0xFE) >> 1) & blockMask_;
  // e.g. size 512, blockMask_ 1, device 0xA2, memory 0x10: high = 0x51 & 1 = 1, so the cell is
  // 0x110.
  return ((high << 8) | (address & 0xFF)) & (geometry_.size - 1);
}

std::uint32_t I2cMap::WriteCell(std::uint32_t start, std::int32_t i) const {
  const std::uint32_t pageMask = geometry_.pageSize - 1;
  // e.g. page 16, start 0x1E, i 3: the page base 0x10 plus (0x21 & 15) gives 0x11.
  return (start & ~pageMask) | ((start + static_cast<std::uint32_t>(i)) & pageMask);
}

std::uint32_t I2cMap::ReadCell(std::uint32_t start, std::int32_t i) const {
  return (start + static_cast<std::uint32_t>(i)) & (geometry_.size - 1);
}

MwMap::MwMap(const sim::Eeprom93xx& part, const DriverState& state)
    : part_(part),
      fieldBits_(part.geometry().addressBits),
      unitBytes_(part.geometry().dataBits / 8),
      units_(static_cast<std::uint32_t>(part.geometry().bytes) /
             static_cast<std::uint32_t>(part.geometry().dataBits / 8)) {
  const bool byteOrg = state.mwByteOrg != 0;
  std::int32_t width = state.mwAddressBits;
  // Byte organisation takes one more address bit, so the library's width is raised before
  // comparing. The guard keeps the increment from overflowing.
  if (byteOrg && width < std::numeric_limits<std::int32_t>::max()) ++width;
  matches_ = byteOrg == (unitBytes_ == 1) && width == fieldBits_;
}

std::int32_t MwMap::Units(std::int32_t count) const {
  if (count <= 0) return 0;
  return unitBytes_ == 2 ? count >> 1 : count;
}

std::uint32_t MwMap::Unit(std::int32_t address, std::int32_t i) const {
  const std::int32_t first = unitBytes_ == 2 ? address >> 1 : address;
  const std::uint32_t sent =
      (static_cast<std::uint32_t>(first) + static_cast<std::uint32_t>(i)) & 0xFFFF;
  // The unit number is cut to 16 bits, then to the field width, then wrapped to the unit count.
  return (sent & ((1u << fieldBits_) - 1)) % units_;
}

bool MwMap::Protected(std::uint32_t unit) const {
  return part_.geometry().protectRegister && !part_.protectCleared() &&
         unit >= part_.protectAddress() % units_;
}

std::int32_t MwMap::ProtectRegisterAsRead() const {
  const std::uint32_t field = (1u << fieldBits_) - 1;
  const std::uint32_t word = part_.protectCleared() ? field : part_.protectAddress() & field;
  // A cleared register reads as the all-ones field. The word address is doubled to a byte address
  // and kept to 16 bits.
  return static_cast<std::int32_t>((word * 2) & 0xFFFF);
}

}  // namespace oru::robust
