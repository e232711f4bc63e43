// Harness::Execute: one export called the way a hostile caller would, with
// buffers allocated to exactly the size given so that the sanitizers see any
// byte touched past it.
#include <algorithm>

#include "harness/harness.h"
#include "oruapi.h"

namespace oru::robust {
namespace {

// Byte i of the data a write with seed sends.
std::uint8_t DataByte(std::uint32_t seed, std::size_t i) {
  std::uint32_t x = seed ^ static_cast<std::uint32_t>(i * 0x9E3779B9u);
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  return static_cast<std::uint8_t>(x);
}

constexpr std::size_t kSpareBytes = 16;

// The count to pass and the bytes to allocate for a transfer of count.
struct Sizing {
  std::int32_t count;  // the count given
  std::size_t bytes;   // the buffer's size (0 when null)
};
Sizing SizeFor(Buffer mode, std::int32_t count) {
  if (mode == Buffer::kNull) return {count, 0};
  const std::int32_t cut = std::min(count, kMaxBuffer);
  const auto bytes = static_cast<std::size_t>(std::max(cut, 0));
  return {cut, bytes + (mode == Buffer::kSpare ? kSpareBytes : 0)};
}

// A read buffer for call, filled with the canary; null for Buffer::kNull.
void PrepareRead(Harness::Outcome& out, Buffer mode, std::int32_t count) {
  const Sizing sizing = SizeFor(mode, count);
  out.count = sizing.count;
  out.nullBuffer = mode == Buffer::kNull;
  if (out.nullBuffer) return;
  out.bufferSize = sizing.bytes;
  out.buffer = std::make_unique<std::uint8_t[]>(sizing.bytes);
  for (std::size_t i = 0; i < sizing.bytes; ++i) out.buffer[i] = Canary(i);
}

// The data of a block write: returns the pointer to pass (null for kNull).
std::unique_ptr<std::uint8_t[]> PrepareWrite(Harness::Outcome& out, const Call& call,
                                             std::int32_t count) {
  const Sizing sizing = SizeFor(call.buffer, count);
  out.count = sizing.count;
  out.nullBuffer = call.buffer == Buffer::kNull;
  if (out.nullBuffer) return nullptr;
  auto data = std::make_unique<std::uint8_t[]>(sizing.bytes);
  for (std::size_t i = 0; i < sizing.bytes; ++i) data[i] = DataByte(call.seed, i);
  out.sent.assign(data.get(), data.get() + sizing.bytes);
  return data;
}

// The low bytes of value a single-value write sends, low byte first.
std::vector<std::uint8_t> ValueBytes(std::int32_t value, int count) {
  const auto v = static_cast<std::uint32_t>(value);
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return bytes;
}

}  // namespace

bool BufferUntouched(const Harness::Outcome& out) {
  for (std::size_t i = 0; i < out.bufferSize; ++i)
    if (out.buffer[i] != Canary(i)) return false;
  return true;
}

Harness::Outcome Harness::Execute(const Call& call) {
  Outcome out;
  const std::int32_t port = Rig::MapPort(call.a);
  switch (call.op) {
    case Op::kOruCheck:
      out.result = OruCheck(port);
      break;
    case Op::kI2cSetup:
      I2cSetup(call.a, call.b, call.c, call.d);
      break;
    case Op::kI2cPowerOn:
      out.result = I2cPowerOn(port);
      break;
    case Op::kI2cPowerOff:
      out.result = I2cPowerOff();
      break;
    case Op::kI2cRead:
      PrepareRead(out, call.buffer, call.c);
      out.result = I2cRead(call.a, call.b, out.buffer.get(), out.count);
      break;
    case Op::kI2cWrite: {
      const auto data = PrepareWrite(out, call, call.c);
      out.result = I2cWrite(call.a, call.b, data.get(), out.count);
      out.dataChanged = data && !std::equal(out.sent.begin(), out.sent.end(), data.get());
      break;
    }
    case Op::kI2cReadByte:
      out.result = I2cReadByte(call.a, call.b);
      break;
    case Op::kI2cWriteByte:
      out.sent = ValueBytes(call.c, 1);
      out.result = I2cWriteByte(call.a, call.b, call.c);
      break;
    case Op::kI2cReadWord:
      out.result = I2cReadWord(call.a, call.b);
      break;
    case Op::kI2cWriteWord:
      out.sent = ValueBytes(call.c, 2);
      out.result = I2cWriteWord(call.a, call.b, call.c);
      break;
    case Op::kMwSetup:
      MwSetup(call.a, call.b, call.c, call.d);
      break;
    case Op::kMwPowerOn:
      out.result = MwPowerOn(port);
      break;
    case Op::kMwPowerOff:
      out.result = MwPowerOff();
      break;
    case Op::kMwRead:
      PrepareRead(out, call.buffer, call.b);
      out.result = MwRead(call.a, out.buffer.get(), out.count);
      break;
    case Op::kMwWrite: {
      const auto data = PrepareWrite(out, call, call.b);
      out.result = MwWrite(call.a, data.get(), out.count);
      out.dataChanged = data && !std::equal(out.sent.begin(), out.sent.end(), data.get());
      break;
    }
    case Op::kMwReadByte:
      out.result = MwReadByte(call.a);
      break;
    case Op::kMwWriteByte:
      out.sent = ValueBytes(call.b, 1);
      out.result = MwWriteByte(call.a, call.b);
      break;
    case Op::kMwReadWord:
      out.result = MwReadWord(call.a);
      break;
    case Op::kMwWriteWord:
      out.sent = ValueBytes(call.b, 2);
      out.result = MwWriteWord(call.a, call.b);
      break;
    case Op::kMwSecRead: {
      out.out = kUntouchedOut;
      out.nullBuffer = call.buffer == Buffer::kNull;
      out.result = MwSecRead(out.nullBuffer ? nullptr : &out.out);
      break;
    }
    case Op::kMwSecWrite:
      out.result = MwSecWrite(call.a);
      break;
    case Op::kMwSecClear:
      out.result = MwSecClear();
      break;
    case Op::kMwSecProtect:
      out.result = MwSecProtect();
      break;
    default:
      break;
  }
  return out;
}

}  // namespace oru::robust
