#include <windows.h>

#include <vector>

#include "port/port_map.h"

namespace oru {

// The process's environment as Windows keeps it, whichever C runtime the
// host uses.
std::string PortDeviceName(int portNumber) {
  const std::string variable = "ORUAPI_COM" + std::to_string(portNumber);
  std::vector<char> value(256);
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableA(variable.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) break;
    if (length < value.size()) return std::string(value.data(), length);
    value.resize(length);
  }
  return "\\\\.\\COM" + std::to_string(portNumber);
}

}  // namespace oru
