#include "i2c/i2c_frames.h"

#include "api/driver_state.h"
#include "i2c/i2c_signalling.h"

namespace oru {
namespace {

constexpr std::int32_t kWriteBit = 0x00;  // direction bit 0 of the device address
constexpr std::int32_t kReadBit = 0x01;

// The device address with its direction bit, bits above 7 dropped.
std::int32_t DeviceByte(std::int32_t device, std::int32_t direction) {
  return (device & 0xFE) | direction;
}

// Sends one byte and samples its acknowledge; true when acknowledged.
bool SendAcknowledged(std::int32_t value) {
  I2cSendByte(value);
  return I2cGetAck() != 0;
}

// Start, the device address for writing and the memory address, every
// acknowledge sampled even after one was missing; no stop. True when every
// byte was acknowledged.
bool AddressPhase(std::int32_t device, std::int32_t memory) {
  bool ok = true;
  I2cStart();
  ok = SendAcknowledged(DeviceByte(device, kWriteBit)) && ok;
  if (State().i2cWordAddress != 0) ok = SendAcknowledged((memory >> 8) & 0xFF) && ok;
  ok = SendAcknowledged(memory & 0xFF) && ok;
  return ok;
}

}  // namespace

std::int32_t I2cReadFrame(std::int32_t device, std::int32_t memory, std::uint8_t* buffer,
                          std::int32_t count) {
  const bool addressed = AddressPhase(device, memory);
  I2cStop();  // the address phase ends with a full stop in every case
  if (!addressed) return 0;

  I2cStart();  // a new start after the stop, not a repeated start
  if (!SendAcknowledged(DeviceByte(device, kReadBit))) {
    // Nobody answers the read address: whatever would be clocked in is the
    // released line, not data.
    I2cStop();
    return 0;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    buffer[i] = static_cast<std::uint8_t>(I2cRecvByte());
    I2cSendAck(i < count - 1 ? 0 : 1);  // no acknowledge after the last byte
  }
  I2cStop();
  return count > 0 ? count : 0;
}

std::int32_t I2cWriteFrame(std::int32_t device, std::int32_t memory, const std::uint8_t* data,
                           std::int32_t count) {
  bool ok = AddressPhase(device, memory);
  std::int32_t sent = 0;
  while (sent < count) {
    ok = SendAcknowledged(data[sent]) && ok;
    if (!ok) break;  // the unacknowledged byte is not counted
    ++sent;
  }
  I2cStop();
  return sent;
}

}  // namespace oru
