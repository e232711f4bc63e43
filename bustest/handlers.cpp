#include "handlers.h"

#include <oruapi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <thread>

namespace bustest {
namespace {

constexpr std::int32_t kPort = 1;          // COM1
constexpr std::int32_t kI2cDevice = 0xA0;  // a 24xx part with its address pins low
constexpr std::int32_t kI2cReadBytes = 8;
constexpr std::int32_t kMwReadBytes = 16;
constexpr std::int32_t kMwAddressBits = 6;  // a 93x46 in 16-bit organisation

using Buffer = std::array<std::uint8_t, kBufferBytes>;

// text in buffer with its terminating zero byte; its length in bytes. A
// longer text is cut to what the buffer holds.
std::int32_t Fill(std::string_view text, Buffer& buffer) {
  const std::size_t length = std::min(text.size(), kMaxTextBytes);
  std::copy_n(text.begin(), length, buffer.begin());
  buffer[length] = 0;
  return static_cast<std::int32_t>(length);
}

// The bytes a read of `asked` bytes that returned `returned` left in buffer,
// up to the first zero byte.
std::string Shown(const Buffer& buffer, std::int32_t returned, std::int32_t asked) {
  const auto* begin = buffer.data();
  const auto* end = begin + std::clamp(returned, 0, asked);
  return std::string(begin, std::find(begin, end, std::uint8_t{0}));
}

std::int32_t Flag(bool on) { return on ? 1 : 0; }

}  // namespace

void WaitForWriteCycle() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

void I2cPowerOnClick(bool extPower) {
  I2cSetup(0, Flag(extPower), 0, 0);
  I2cPowerOn(kPort);
}

void MwPowerOnClick(bool extPower) {
  MwSetup(kMwAddressBits, 0, 0, Flag(extPower));
  MwPowerOn(kPort);
}

void I2cPowerOffClick() { I2cPowerOff(); }

void MwPowerOffClick() { MwPowerOff(); }

std::string I2cReadClick() {
  Buffer buffer{};
  const std::int32_t read = I2cRead(kI2cDevice, 0, buffer.data(), kI2cReadBytes);
  return Shown(buffer, read, kI2cReadBytes);
}

std::string MwReadClick() {
  Buffer buffer{};
  const std::int32_t read = MwRead(0, buffer.data(), kMwReadBytes);
  return Shown(buffer, read, kMwReadBytes);
}

void I2cWriteClick(std::string_view text, Pause pause) {
  Buffer buffer{};
  const std::int32_t length = Fill(text, buffer);
  for (std::int32_t i = 0; i < length; ++i) {
    I2cWrite(kI2cDevice, i, &buffer[i], 1);
    pause();
  }
}

void MwWriteClick(std::string_view text, Pause pause) {
  Buffer buffer{};
  const std::int32_t length = Fill(text, buffer);
  for (std::int32_t i = 0; i < length; i += 2) {
    MwWrite(i, &buffer[i], 2);
    pause();
  }
}

}  // namespace bustest
