#include "port/port_map.h"

#include <string_view>

#include "port/os_serial.h"
#include "port/port_backend.h"

namespace oru {

std::unique_ptr<SerialDevice> OpenPortDevice(int portNumber, const SerialSettings& settings) {
  if (portNumber < 1) return nullptr;
  const std::string name = PortDeviceName(portNumber);
  for (const PortBackend& backend : PortBackends()) {
    if (std::string_view(name).starts_with(backend.scheme))
      return backend.open(name.substr(backend.scheme.size()), settings);
  }
  return OpenOsSerial(name.c_str(), settings);
}

}  // namespace oru
