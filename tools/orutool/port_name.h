// Which device a port number names, by the rule the public header gives:
// ORUAPI_COM<n> when set, else /dev/ttyS<n-1>. orutool needs the name only
// to explain a port that failed; the library does the opening.
#pragma once

#include <string>
#include <string_view>

namespace orutool {

// The device of port n.
std::string PortDeviceName(int port);

// Whether port n's name comes from ORUAPI_COM<n> (else it is the default).
bool PortNameFromEnvironment(int port);

// "ORUAPI_COM1".
std::string PortVariable(int port);

// Whether device names the simulated programmer ("sim:...").
bool IsSimulated(std::string_view device);

}  // namespace orutool
