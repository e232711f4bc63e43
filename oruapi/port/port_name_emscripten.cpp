#include <cstdlib>

#include "port/port_map.h"

namespace oru {

// In a web page every port is the serial port the page was granted
// (serial_webserial.cpp), unless ORUAPI_COM<n> names another ("sim:...").
std::string PortDeviceName(int portNumber) {
  const std::string variable = "ORUAPI_COM" + std::to_string(portNumber);
  if (const char* value = std::getenv(variable.c_str())) return value;
  return "webserial:";
}

}  // namespace oru
