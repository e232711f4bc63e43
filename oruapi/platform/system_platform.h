// The operating system's own time and message pump.
#pragma once

#include "platform/platform.h"

namespace oru {

// The system's platform: monotonic clocks, a real sleep, and a pass of the
// host's GLib main context as the message pump.
Platform& SystemPlatform();

// Lets the host's pending GLib events run, without blocking and without
// linking GLib: does nothing when the process has not loaded it.
void PumpGlibEvents();

}  // namespace oru
