// Why a serial device would not open: the checks orutool makes itself once
// the library has reported a failed power-on, to say what is wrong.
#pragma once

#include <cstdint>
#include <string>

namespace orutool {

enum class PortState : std::uint8_t {
  kOpens,        // it opens and nothing else holds it: the fault is further on
  kMissing,      // no such file
  kNoHardware,   // the node exists but no port answers behind it (ENXIO, ENODEV, EIO)
  kDenied,       // permission denied
  kHeld,         // another program has it (exclusive mode or a lock)
  kNotTerminal,  // it opens but is no serial device
  kOtherError,   // open failed for another reason (errorNumber)
};

struct PortCheck {
  PortState state;      // what the checks found
  int errorNumber = 0;  // errno of the failed open, where there was one
  std::string group;    // the group that owns the device (for kDenied); empty if unknown
};

// Opens device the way the library does (read-write, no controlling
// terminal, non-blocking), tries its lock, and closes it again at once.
PortCheck CheckPortDevice(const std::string& device);

}  // namespace orutool
