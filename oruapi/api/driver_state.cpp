#include "api/driver_state.h"

namespace oru {

// The record with its values at load.
DriverState driverState;

namespace {

// The one serial channel, built at load and never torn down: a port left
// open stays open until the process ends.
CommPort* const commPortInstance = new CommPort;

// The load-time step runs as the library is loaded.
[[maybe_unused]] const bool loaded = (LoadTimeStep(), true);

}  // namespace

void LoadTimeStep() noexcept {
  driverState.commPort = commPortInstance;
  commPortInstance->baudRate = 19200;
}

}  // namespace oru
