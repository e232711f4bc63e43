#include "fuzz_input.h"

#include <limits>
#include <string_view>

namespace oru::robust {
namespace {

constexpr std::uint64_t kSteps[] = {20, 50, 150, 400};

// The address field width in 16-bit organisation of a 93xx part name.
std::int32_t MwWidthOf(std::string_view name) {
  if (name.ends_with("46")) return 6;
  if (name.ends_with("56") || name.ends_with("66")) return 8;
  return 10;
}

}  // namespace

std::uint8_t FuzzInput::Byte() { return next_ < size_ ? data_[next_++] : 0; }

RunSetup FuzzInput::Setup() {
  const auto names = PartNames();
  setup_.part.name = names[Byte() % names.size()];
  const std::uint8_t options = Byte();
  setup_.part.pins = options & 0x7;
  setup_.part.byteOrg = (options & 0x8) != 0;
  setup_.stepUs = kSteps[(options >> 4) & 0x3];
  return setup_;
}

std::int32_t FuzzInput::Argument(std::int32_t typical) {
  switch (Byte() % 12) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return -1;
    case 3:
      return std::numeric_limits<std::int32_t>::max();
    case 4:
      return std::numeric_limits<std::int32_t>::min();
    case 5: {
      std::uint32_t value = 0;
      for (int i = 0; i < 4; ++i) value |= std::uint32_t{Byte()} << (8 * i);
      return static_cast<std::int32_t>(value);
    }
    case 6:
      return typical;
    case 7:
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(typical) + Byte() % 9 - 4);
    case 8:
      return Byte();
    case 9: {
      const std::int32_t low = Byte();
      return low | Byte() << 8;
    }
    case 10:
      return -(Byte() + 1);
    default:
      return 0x100 | Byte();
  }
}

std::int32_t FuzzInput::Typical(Op op, int argument) const {
  const std::string_view name = setup_.part.name;
  const bool i2cPart = name.starts_with("24c");
  switch (op) {
    case Op::kOruCheck:
    case Op::kI2cPowerOn:
    case Op::kMwPowerOn:
      return 1;
    case Op::kI2cSetup:
      return argument == 0 && i2cPart && name != "24c01" && name != "24c02" && name != "24c04" &&
             name != "24c08" && name != "24c16";
    case Op::kMwSetup:
      if (argument == 0) return name.starts_with("93") ? MwWidthOf(name) : 6;
      if (argument == 1) return setup_.part.byteOrg && name.starts_with("93c");
      if (argument == 2) return name.starts_with("93s");
      return 0;
    case Op::kI2cRead:
    case Op::kI2cWrite:
    case Op::kI2cReadByte:
    case Op::kI2cWriteByte:
    case Op::kI2cReadWord:
    case Op::kI2cWriteWord:
      if (argument == 0) return 0xA0 | setup_.part.pins << 1;
      if (argument == 1) return 0;
      return op == Op::kI2cRead || op == Op::kI2cWrite ? 8 : 0x5A;
    case Op::kMwRead:
    case Op::kMwWrite:
      return argument == 1 ? 8 : 0;
    case Op::kMwWriteByte:
    case Op::kMwWriteWord:
      return argument == 1 ? 0x1234 : 0;
    case Op::kMwSecWrite:
      return 0x40;
    case Op::kPortVanish:
      return 200;
    case Op::kWait:
      return 10;
    case Op::kPartAckLimit:
      return 3;
    case Op::kPumpReenters:
      return argument == 0 ? static_cast<std::int32_t>(Op::kI2cWrite) : 1;
    default:
      return 0;
  }
}

Call FuzzInput::NextCall(int index) {
  Call call;
  call.op = static_cast<Op>(Byte() % static_cast<std::uint8_t>(Op::kCount));
  call.buffer = static_cast<Buffer>(Byte() % 3);
  call.a = Argument(Typical(call.op, 0));
  call.b = Argument(Typical(call.op, 1));
  call.c = Argument(Typical(call.op, 2));
  call.d = Argument(Typical(call.op, 3));
  call.seed = static_cast<std::uint32_t>(index) * 0x01000193u ^ static_cast<std::uint32_t>(call.a) ^
              static_cast<std::uint32_t>(call.b) << 7 ^ static_cast<std::uint32_t>(call.c) << 13;
  return call;
}

}  // namespace oru::robust
