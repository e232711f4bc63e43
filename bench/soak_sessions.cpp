/*
 * Turns a part and a seed into the calls of one power cycle at a time, with every random draw
 * taken from one mt19937, so the same part and seed give the same calls. NextCycle clears calls_,
 * then runs Faults, Setup, a power-on, one to eight transfers and a power-off, each adding through
 * Add. The constructor derives the family, size, Microwire address width and protect register from
 * the part's name, and every later call is shaped by them. Now and then a call of the other family
 * or a setup for another part is mixed in.
 */
#include "soak_sessions.h"

#include <string_view>

namespace oru::robust {
namespace {

struct Size {
  std::string_view name;
  std::int32_t bytes;
};
constexpr Size kSizes[] = {
    {"24c01", 128},  {"24c02", 256},  {"24c04", 512},    {"24c08", 1024},   {"24c16", 2048},
    {"24c32", 4096}, {"24c64", 8192}, {"24c128", 16384}, {"24c256", 32768}, {"24c512", 65536},
    {"93c46", 128},  {"93c56", 256},  {"93c66", 512},    {"93c76", 1024},   {"93c86", 2048},
    {"93s46", 128},  {"93s56", 256},  {"93s66", 512},
};

// Names not in kSizes, such as the empty socket's, give 256; "24c64" gives 8192.
std::int32_t SizeOf(std::string_view name) {
  for (const Size& size : kSizes)
    if (size.name == name) return size.bytes;
  return 256;
}

}  // namespace

SessionMaker::SessionMaker(const PartChoice& part, std::uint32_t seed)
    : part_(part),
      i2c_(part.name.starts_with("24c")),
      size_(SizeOf(part.name)),
      mwWidth_(part.name.ends_with("46")                                ? 6
               : part.name.ends_with("56") || part.name.ends_with("66") ? 8
                                                                        : 10),
      protectRegister_(part.name.starts_with("93s")),
      random_(seed) {}

std::int32_t SessionMaker::Uniform(std::int32_t low, std::int32_t high) {
  return std::uniform_int_distribution<std::int32_t>(low, high)(random_);
}

bool SessionMaker::Chance(double p) { return std::bernoulli_distribution(p)(random_); }

void SessionMaker::Add(Op op, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  Call call;
  call.op = op;
  call.a = a;
  call.b = b;
  call.c = c;
  call.d = d;
  // The second Chance is drawn only when the first fails: about 2% null, 29% spare, the rest
  // exact.
  call.buffer = Chance(0.02) ? Buffer::kNull : Chance(0.3) ? Buffer::kSpare : Buffer::kExact;
  // next_ counts up before the product, and the product wraps modulo 2^32.
  call.seed = ++next_ * 2654435761u;
  calls_.push_back(call);
}

void SessionMaker::Setup() {
  const bool wrong = Chance(0.05);  // now and then a setup for another part
  if (i2c_) {
    // Parts above 2048 bytes (24c32 and up) take a two-byte word address; a wrong setup flips it,
    // so a 24c64 then gets 0.
    const bool wordAddress = size_ > 2048;
    Add(Op::kI2cSetup, wordAddress != wrong, Chance(0.05), Chance(0.3), Chance(0.3));
  } else {
    // A wrong width is drawn from -1 to 14 and can still equal the right one.
    const std::int32_t width = wrong ? Uniform(-1, 14) : mwWidth_;
    Add(Op::kMwSetup, width, part_.byteOrg, protectRegister_ || Chance(0.05), Chance(0.05));
  }
}

void SessionMaker::Faults() {
  // A fault left on from the last cycle is most often cleared again.
  if (Chance(0.8)) {
    // Clears every fault together, the counted ones to -1, before any new one is drawn.
    Add(Op::kEchoFault, 0);
    Add(Op::kStatusFault, 0);
    Add(Op::kPartAbsent, 0);
    Add(Op::kPartAckLimit, -1);
    Add(Op::kPartBusy, -1);
    Add(Op::kPortVanish, -1);
  }
  if (Chance(0.05)) Add(Op::kEchoFault, Uniform(1, 3));
  if (Chance(0.04)) Add(Op::kStatusFault, Uniform(1, 2));
  if (Chance(0.04)) Add(Op::kPartAbsent, 1);
  // An acknowledge budget around the address phase stops a read at its
  // read address, a larger one a write in its data.
  if (Chance(0.04)) Add(Op::kPartAckLimit, Chance(0.5) ? Uniform(0, 4) : Uniform(0, 40));
  if (Chance(0.04)) Add(Op::kPartBusy, Uniform(0, 3));
  // The port vanishes in the power-on to come, or in a later transfer.
  if (Chance(0.06)) Add(Op::kPortVanish, Chance(0.5) ? Uniform(0, 60) : Uniform(0, 4000));
  if (Chance(0.02)) Add(Op::kPumpThrows);
  if (Chance(0.02)) Add(Op::kPumpReenters, Uniform(0, kExportCount - 1), 1, 0, 8);
}

void SessionMaker::I2cTransfer() {
  // The pins sit in bits 1 to 3: pins 5 give 0xA0 | 0x0A = 0xAA.
  const std::int32_t device = 0xA0 | part_.pins << 1;
  const std::int32_t address = Uniform(0, size_ - 1);
  switch (Uniform(0, 5)) {
    case 0:
      Add(Op::kI2cWrite, device, address, Uniform(0, 80));
      break;
    case 1:
      Add(Op::kI2cRead, device, address, Uniform(0, 300));
      break;
    case 2:
      Add(Op::kI2cWriteByte, device, address, Uniform(0, 255));
      break;
    case 3:
      Add(Op::kI2cReadByte, device, address);
      break;
    case 4:
      Add(Op::kI2cWriteWord, device, address, Uniform(0, 0xFFFF));
      break;
    default:
      Add(Op::kI2cReadWord, device, address);
      break;
  }
  if (Chance(0.8)) Add(Op::kWait, 6);  // the write cycle
}

void SessionMaker::MwTransfer() {
  const std::int32_t address = Uniform(0, size_ - 1);
  // Cases 6 and 7, the protect register's calls, are drawn only for a 93s part.
  switch (Uniform(0, protectRegister_ ? 7 : 5)) {
    case 0:
      Add(Op::kMwWrite, address, Uniform(0, 24));
      break;
    case 1:
      Add(Op::kMwRead, address, Uniform(0, 200));
      break;
    case 2:
      Add(Op::kMwWriteByte, address, Uniform(0, 255));
      break;
    case 3:
      Add(Op::kMwReadByte, address);
      break;
    case 4:
      Add(Op::kMwWriteWord, address, Uniform(0, 0xFFFF));
      break;
    case 5:
      Add(Op::kMwReadWord, address);
      break;
    case 6:
      Add(Op::kMwSecRead);
      break;
    default:
      Add(Chance(0.5) ? Op::kMwSecWrite : Op::kMwSecClear, Uniform(0, size_ - 1));
      break;
  }
}

std::vector<Call> SessionMaker::NextCycle() {
  calls_.clear();
  Faults();
  Setup();
  // The != flips the family: a 24xx part gets a Microwire session about 5% of the time.
  const bool i2cSession = i2c_ != Chance(0.05);  // now and then the other family's exports
  Add(i2cSession ? Op::kI2cPowerOn : Op::kMwPowerOn, Chance(0.97) ? 1 : Uniform(-1, 100));
  const std::int32_t transfers = Uniform(1, 8);
  for (std::int32_t i = 0; i < transfers; ++i) {
    if (Chance(0.05)) Faults();
    if (Chance(0.03)) Add(Op::kPortVanish, Uniform(0, 400));  // in the transfer to come
    // Each transfer can flip again, so a session mixes families.
    if (i2cSession != Chance(0.05)) {
      I2cTransfer();
    } else {
      MwTransfer();
    }
  }
  if (Chance(0.01)) Add(Op::kMwSecProtect);
  if (Chance(0.03)) Add(Op::kOruCheck, 1);
  // The power-off goes to the other family about 10% of the time, independent of the session's.
  Add(i2cSession != Chance(0.1) ? Op::kI2cPowerOff : Op::kMwPowerOff);
  return calls_;
}

}  // namespace oru::robust
