#include "api/power.h"

#include "api/driver_state.h"
#include "link/link.h"

namespace oru {

std::int32_t PowerOnExport(std::int32_t port, bool (*powerOnSteps)()) {
  if (port < 1) return 0;
  DriverState& state = State();
  state.portNumber = port;
  if (state.linkOpen != 0) return 0;
  if (!OpenLink()) return 0;
  try {
    // A port that failed on the way (an adapter unplugged) read its status
    // line as off and lost commands: what looked like success was none.
    if (powerOnSteps() && !PortFailed()) return 1;
  } catch (...) {
    // Falls through: a link whose power-on did not finish is closed.
  }
  CloseLink();
  return 0;
}

std::int32_t PowerOffExport(bool (*powerOffSteps)()) {
  bool ok = false;
  try {
    CommPort& port = *State().commPort;
    if (!port.IsOpen()) port.Open();
    // Steps run through a port that failed (an adapter unplugged) were not
    // confirmed by the programmer, whatever the status line read.
    ok = powerOffSteps() && !PortFailed();
  } catch (...) {
    ok = false;
  }
  CloseLink();
  return ok ? 1 : 0;
}

}  // namespace oru
