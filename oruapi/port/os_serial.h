// The operating system's serial driver, one implementation per system,
// chosen by the build (serial_posix.cpp on POSIX, serial_webserial.cpp in a
// web page).
#pragma once

#include <memory>

#include "port/serial_device.h"

namespace oru {

// Opens the serial device at path for exclusive use, sets 8 data bits, no
// parity, one stop bit at settings.baudRate and leaves the port's other
// settings as found. Returns nullptr when the device cannot be opened or is
// held by another open (in this process or another).
std::unique_ptr<SerialDevice> OpenOsSerial(const char* path,
                                           const SerialSettings& settings);

}  // namespace oru
