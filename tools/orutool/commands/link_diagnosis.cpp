#include "commands/link_diagnosis.h"

#include <oruapi.h>

#include "oruchip/errors.h"
#include "os/port_check.h"
#include "os/port_name.h"
#include "terminal/messages.h"

namespace orutool {

std::string LinkFailureMessage(int port) {
  const std::string device = PortDeviceName(port);
  if (IsSimulated(device)) return SimulatorFailureMessage(port, device);
  const bool fromEnvironment = PortNameFromEnvironment(port);
  return PortFailureMessage(port, device, fromEnvironment, CheckPortDevice(device));
}

void ThrowPowerOnFailure(const PartInfo& part, int port) {
  const std::string device = PortDeviceName(port);
  if (!IsSimulated(device)) {
    const PortCheck check = CheckPortDevice(device);
    if (check.state != PortState::kOpens)
      throw ToolError(kExitDevice,
                      PortFailureMessage(port, device, PortNameFromEnvironment(port), check));
  }
  // The link alone: with external power the power-on sends no steps, so it
  // succeeds exactly when the port opens and the probe is answered.
  I2cSetup(0, 1, 0, 0);
  if (I2cPowerOn(port) == 1) {
    I2cPowerOff();
    throw ToolError(kExitDevice,
                    PowerOnStepsMessage(port, device, PortNameFromEnvironment(port), part));
  }
  throw ToolError(kExitDevice, LinkFailureMessage(port));
}

}  // namespace orutool
