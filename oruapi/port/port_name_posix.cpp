#include <cstdlib>

#include "port/port_map.h"

namespace oru {

std::string PortDeviceName(int portNumber) {
  const std::string variable = "ORUAPI_COM" + std::to_string(portNumber);
  if (const char* value = std::getenv(variable.c_str())) return value;
  return "/dev/ttyS" + std::to_string(portNumber - 1);
}

}  // namespace oru
