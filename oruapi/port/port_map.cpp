#include "port/port_map.h"

#include <string_view>

#include "port/os_serial.h"
#include "sim/sim_serial.h"

namespace oru {

std::unique_ptr<SerialDevice> OpenPortDevice(int portNumber,
                                             const SerialSettings& settings) {
  if (portNumber < 1) return nullptr;
  const std::string name = PortDeviceName(portNumber);
  constexpr std::string_view kSimPrefix = "sim:";
  if (std::string_view(name).substr(0, kSimPrefix.size()) == kSimPrefix)
    return sim::OpenSimulatedPort(name.substr(kSimPrefix.size()), settings);
  return OpenOsSerial(name.c_str(), settings);
}

}  // namespace oru
