#include "parts.h"

#include "part_names.h"

namespace orutool {
namespace {

constexpr PartInfo I2c(std::string_view name, std::uint32_t size, int addressBytes, int blockBits,
                       std::uint32_t page, std::uint32_t writeCycleMs, bool noPins = false) {
  return {name, Bus::kI2c, size,  addressBytes, blockBits,   noPins,
          page, 0,         false, false,        writeCycleMs};
}

constexpr PartInfo Mw(std::string_view name, std::uint32_t size, int addressBits, bool byteOrg,
                      bool protect, std::uint32_t writeCycleMs) {
  return {name,        Bus::kMicrowire, size,    0,           0, false, byteOrg ? 1u : 2u,
          addressBits, byteOrg,         protect, writeCycleMs};
}

// 24xx: the 24c00 writes a byte per cycle (4 ms) and has no address pins;
// pages of 8 (24c01/02), 16 (24c04..16), 32 (24c32/64), 64 (24c128/256),
// 128 (24c512) and 256 bytes (24c1024/24m01, 24m02, which carry address bit
// 16 and 17 in the device address); 5 ms write cycle, 10 ms on the 24c32/64
// generation and the 24m02.
// 93xx: 6/7, 8/9 and 10/11 address bits in x16/x8 for the 46, 56/66 and
// 76/86 sizes (the 56 and 76 carry one don't-care bit); the 93c06 takes the
// 46's 6 bits (two don't care) and is x16 only; 93s parts are x16 with a
// protect register; 10 ms write cycle.
constexpr PartInfo kParts[] = {
    I2c("24c00", 16, 1, 0, 1, 4, true),
    I2c("24c01", 128, 1, 0, 8, 5),
    I2c("24c02", 256, 1, 0, 8, 5),
    I2c("24c04", 512, 1, 1, 16, 5),
    I2c("24c08", 1024, 1, 2, 16, 5),
    I2c("24c16", 2048, 1, 3, 16, 5),
    I2c("24c32", 4096, 2, 0, 32, 10),
    I2c("24c64", 8192, 2, 0, 32, 10),
    I2c("24c128", 16384, 2, 0, 64, 5),
    I2c("24c256", 32768, 2, 0, 64, 5),
    I2c("24c512", 65536, 2, 0, 128, 5),
    I2c("24c1024", 131072, 2, 1, 256, 5),
    I2c("24m01", 131072, 2, 1, 256, 5),
    I2c("24m02", 262144, 2, 2, 256, 10),
    Mw("93c06", 32, 6, false, false, 10),
    Mw("93c46x8", 128, 7, true, false, 10),
    Mw("93c46x16", 128, 6, false, false, 10),
    Mw("93c56x8", 256, 9, true, false, 10),
    Mw("93c56x16", 256, 8, false, false, 10),
    Mw("93c66x8", 512, 9, true, false, 10),
    Mw("93c66x16", 512, 8, false, false, 10),
    Mw("93c76x8", 1024, 11, true, false, 10),
    Mw("93c76x16", 1024, 10, false, false, 10),
    Mw("93c86x8", 2048, 11, true, false, 10),
    Mw("93c86x16", 2048, 10, false, false, 10),
    Mw("93s46", 128, 6, false, true, 10),
    Mw("93s56", 256, 8, false, true, 10),
    Mw("93s66", 512, 8, false, true, 10),
};

}  // namespace

std::span<const PartInfo> Parts() { return kParts; }

const PartInfo* FindPart(std::string_view name) {
  const std::string wanted = CanonicalPartName(name);
  for (const PartInfo& part : kParts)
    if (part.name == wanted) return &part;
  return nullptr;
}

int MwSetupAddressBits(const PartInfo& part) {
  return part.byteOrg ? part.addressBits - 1 : part.addressBits;
}

std::uint32_t I2cBlockSize(const PartInfo& part) { return 1u << (8 * part.addressBytes); }

int I2cDeviceAddress(const PartInfo& part, std::uint32_t address, int pins) {
  const std::uint32_t blockMask = (1u << part.blockBits) - 1;
  const std::uint32_t block = (address / I2cBlockSize(part)) & blockMask;
  const std::uint32_t wired = part.noPins ? 0 : static_cast<std::uint32_t>(pins) & 7 & ~blockMask;
  return static_cast<int>(0xA0 | ((wired | block) << 1));
}

std::string DescribeAddressing(const PartInfo& part) {
  if (part.bus == Bus::kMicrowire) return std::to_string(part.addressBits) + " bits";
  std::string text = part.addressBytes == 1 ? "1 byte" : "2 bytes";
  if (part.blockBits == 1) text += " + 1 block bit";
  if (part.blockBits > 1) text += " + " + std::to_string(part.blockBits) + " block bits";
  return text;
}

}  // namespace orutool
