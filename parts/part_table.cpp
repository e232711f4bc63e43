#include "parts/part_table.h"

#include <iterator>

namespace oru::parts {
namespace {

constexpr Part I2c(std::string_view name, std::uint32_t size, int addressBytes, int blockBits,
                   std::uint32_t page, std::uint32_t writeCycleMs, bool noPins = false) {
  return {name,   Bus::kI2c, size,  page,  addressBytes, blockBits,
          noPins, 0,         false, false, writeCycleMs, 0};
}

constexpr Part Mw(std::string_view name, std::uint32_t size, int addressBits, bool orgPin,
                  bool protect) {
  // Every 93-series part: 10 ms for a word or register write, 15 ms for
  // ERAL and WRAL.
  return {name, Bus::kMicrowire, size, 0, 0, 0, false, addressBits, orgPin, protect, 10, 15};
}

// 24xx: the 24c00 writes a byte per cycle (4 ms) and has no address pins;
// pages of 8 (24c01/02), 16 (24c04..16), 32 (24c32/64), 64 (24c128/256),
// 128 (24c512) and 256 bytes (24c1024/24m01, 24m02, which carry address bit
// 16 and 17 in the device address); 5 ms write cycle, 10 ms on the 24c32/64
// generation and the 24m02.
// 93xx: 6, 8 and 10 address bits in x16 (one more in x8) for the 46, 56/66
// and 76/86 sizes (the 56 and 76 carry one don't-care bit); the 93c06 takes
// the 46's 6 bits (two don't care) and is x16 only; the 93s parts are x16
// only, with a protect register.
constexpr Part kTable[] = {
    I2c("24c00", 16, 1, 0, 1, 4, true), I2c("24c01", 128, 1, 0, 8, 5),
    I2c("24c02", 256, 1, 0, 8, 5),      I2c("24c04", 512, 1, 1, 16, 5),
    I2c("24c08", 1024, 1, 2, 16, 5),    I2c("24c16", 2048, 1, 3, 16, 5),
    I2c("24c32", 4096, 2, 0, 32, 10),   I2c("24c64", 8192, 2, 0, 32, 10),
    I2c("24c128", 16384, 2, 0, 64, 5),  I2c("24c256", 32768, 2, 0, 64, 5),
    I2c("24c512", 65536, 2, 0, 128, 5), I2c("24c1024", 131072, 2, 1, 256, 5),
    I2c("24m01", 131072, 2, 1, 256, 5), I2c("24m02", 262144, 2, 2, 256, 10),
    Mw("93c06", 32, 6, false, false),   Mw("93c46", 128, 6, true, false),
    Mw("93c56", 256, 8, true, false),   Mw("93c66", 512, 8, true, false),
    Mw("93c76", 1024, 10, true, false), Mw("93c86", 2048, 10, true, false),
    Mw("93s46", 128, 6, false, true),   Mw("93s56", 256, 8, false, true),
    Mw("93s66", 512, 8, false, true),
};

static_assert(std::size(kTable) == kPartCount);

}  // namespace

std::span<const Part> Table() { return kTable; }

const Part* Find(std::string_view name) {
  for (const Part& part : kTable)
    if (part.name == name) return &part;
  return nullptr;
}

}  // namespace oru::parts
