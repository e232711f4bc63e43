#include "microwire/mw_power.h"

#include "api/driver_state.h"
#include "link/link.h"
#include "microwire/mw_signal.h"
#include "platform/platform.h"

namespace oru {
namespace {

// The programmer settles its mode in 3 x 10 ms.
constexpr std::int32_t kModePasses = 3;
constexpr std::int32_t kModePassMs = 10;
// The device stays selected this long at power-on.
constexpr std::uint32_t kPowerOnSelectMs = 20;
// Power-off: 5 passes of 100 ms, each ending with a probe byte.
constexpr std::int32_t kPowerOffPasses = 5;
constexpr std::int32_t kPowerOffPassMs = 100;

}  // namespace

bool MwPowerOnSequence() {
  const DriverState& state = State();
  if (state.mwByteOrg != 0) {
    SendCommand(CmdModeE);
  } else if (state.externalPower == 0) {
    SendCommand(CmdModeA);
  }
  PacedWait(kModePasses, kModePassMs);
  const bool selected = MwSelect();
  CurrentPlatform().SleepMs(kPowerOnSelectMs);
  const bool released = MwDeselect();
  return selected && released;
}

bool MwPowerOnSteps() {
  if (!MwPowerOnSequence()) return false;
  if (State().mwProtectSupport != 0) MwSetAux(false);
  return true;
}

bool MwPowerOffSequence() {
  const bool released = MwDeselect();
  for (std::int32_t i = 0; i < kPowerOffPasses; ++i) {
    PacedWait(1, kPowerOffPassMs);
    SendCommand(CmdProbe);
  }
  return released;
}

}  // namespace oru
