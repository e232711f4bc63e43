// The shape both bus families give their power-on and power-off exports.
#pragma once

#include <cstdint>

namespace oru {

// A power-on export: refuses a port below 1 (storing nothing), stores the
// port, refuses while a link is open, opens the link and runs the bus's
// power-on steps; closes the link again when those fail or the port failed
// under them. 1 when powered.
std::int32_t PowerOnExport(std::int32_t port, bool (*powerOnSteps)());

// A power-off export: opens the port again when it is closed (no probe),
// runs the bus's power-off steps and always closes the link, also when
// something inside throws. 1 when the steps succeeded on a port that did
// not fail under them, else 0.
std::int32_t PowerOffExport(bool (*powerOffSteps)());

}  // namespace oru
