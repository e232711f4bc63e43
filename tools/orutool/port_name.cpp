#include "port_name.h"

#include <cstdlib>

namespace orutool {

std::string PortVariable(int port) { return "ORUAPI_COM" + std::to_string(port); }

std::string PortDeviceName(int port) {
  if (const char* value = std::getenv(PortVariable(port).c_str())) return value;
  return "/dev/ttyS" + std::to_string(port - 1);
}

bool PortNameFromEnvironment(int port) {
  return std::getenv(PortVariable(port).c_str()) != nullptr;
}

bool IsSimulated(std::string_view device) { return device.starts_with("sim:"); }

}  // namespace orutool
