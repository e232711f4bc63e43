#include "microwire/mw_signal.h"

#include "api/driver_state.h"
#include "link/link.h"
#include "platform/platform.h"

namespace oru {
namespace {

// The programmer confirms a select or release on the status line; each
// attempt is one pump, one reading and, while not yet confirmed, a sleep.
constexpr std::uint32_t kConfirmSleepMs = 10;
constexpr std::int32_t kSelectAttempts = 3;
constexpr std::int32_t kReleaseAttempts = 30;

// The ready poll reads at least this many times, however far the clock moved.
constexpr std::int32_t kMinReadyPolls = 10;

// MwSetAux: the programmer switches its output within 3 x 100 ms.
constexpr std::int32_t kAuxPasses = 3;
constexpr std::int32_t kAuxPassMs = 100;

// Clock and data low, then the command; true once the status line reads
// statusWhenDone within attempts.
bool ChipSelectHandshake(std::uint8_t command, bool statusWhenDone, std::int32_t attempts) {
  SetClock(0);
  SetDataOut(0);
  BitDelay();
  SendCommand(command);
  for (std::int32_t i = 0; i < attempts; ++i) {
    PumpMessages();
    if (StatusOn() == statusWhenDone) return true;
    CurrentPlatform().SleepMs(kConfirmSleepMs);
  }
  return false;
}

// One clock pulse, the clock low before and after.
void ClockPulse() {
  SetClock(1);
  BitDelay();
  SetClock(0);
  BitDelay();
}

}  // namespace

bool MwSelect() { return ChipSelectHandshake(CmdAssert, false, kSelectAttempts); }

bool MwDeselect() { return ChipSelectHandshake(CmdRelease, true, kReleaseAttempts); }

void MwShiftOut(std::uint16_t value, std::int32_t bitCount, bool wide) {
  const std::uint16_t sent = wide ? 0x8000 : 0x0080;
  SetClock(0);
  SetDataOut(0);
  for (std::int32_t i = 0; i < bitCount; ++i) {
    BitDelay();
    SetDataOut((value & sent) != 0 ? 1 : 0);
    BitDelay();
    SetClock(1);  // the device takes the bit
    BitDelay();
    SetClock(0);
    value = static_cast<std::uint16_t>(value << 1);
  }
  // clock low, data at the last bit sent
}

std::int32_t MwShiftIn(std::int32_t bitCount) {
  std::uint32_t result = 0;
  SetClock(0);
  SetDataOut(1);  // held high while the device drives DO
  for (std::int32_t i = 0; i < bitCount; ++i) {
    result <<= 1;
    BitDelay();
    SetClock(1);  // the device puts its next bit out
    BitDelay();
    SetClock(0);
    if (ReadDataIn() == 1) result |= 1;
  }
  // clock low, data high
  return static_cast<std::int32_t>(result);
}

bool MwWaitReady(std::int32_t limitSeconds) {
  Platform& platform = CurrentPlatform();
  const std::int64_t start = platform.Seconds();
  const std::int64_t deadline = start + limitSeconds;
  MwSelect();
  SetDataOut(1);
  bool ready = false;
  std::int64_t now = start;
  for (std::int32_t polls = 0; now < deadline || polls < kMinReadyPolls; ++polls) {
    if (ReadDataIn() == 1) {
      // A failed port reads the data line as high: no sign from the device.
      ready = !PortFailed();
      break;
    }
    ClockPulse();
    now = platform.Seconds();
  }
  MwDeselect();
  // clock and data low, the device released
  return ready;
}

void MwSetAux(bool on) {
  CommPort& port = *State().commPort;
  if (port.IsOpen()) port.Write(on ? CmdAuxOn : CmdAuxOff, 2);
  PacedWait(kAuxPasses, kAuxPassMs);
}

}  // namespace oru
