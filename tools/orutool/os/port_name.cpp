#include "os/port_name.h"

#include <cstdlib>
#include <map>

#include "os/os.h"

namespace orutool {
namespace {

// Where the device of a port was named when not by the environment itself:
// by port number, the device and "--device" or the config file's path.
std::map<int, std::pair<std::string, std::string>>& Origins() {
  static std::map<int, std::pair<std::string, std::string>> origins;
  return origins;
}

}  // namespace

std::string PortVariable(int port) { return "ORUAPI_COM" + std::to_string(port); }

std::string PortDeviceName(int port) {
  if (const char* value = std::getenv(PortVariable(port).c_str())) return value;
  return DefaultPortDevice(port);
}

bool PortNameFromEnvironment(int port) {
  return std::getenv(PortVariable(port).c_str()) != nullptr;
}

bool IsSimulated(std::string_view device) { return device.starts_with("sim:"); }

void NamePortDevice(int port, const std::string& device, const std::string& origin) {
  SetEnvironment(PortVariable(port), device);
  Origins()[port] = {device, origin};
}

std::string PortDeviceOrigin(int port) {
  // The origin holds while the variable still names that device.
  const auto found = Origins().find(port);
  if (found != Origins().end() && PortNameFromEnvironment(port) &&
      PortDeviceName(port) == found->second.first)
    return found->second.second;
  return PortVariable(port);
}

}  // namespace orutool
