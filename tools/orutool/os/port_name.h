// Which device a port number names, by the rule the public header gives:
// ORUAPI_COM<n> when set, else the system's default (os.h). orutool needs the name only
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

// Makes device the device of port for the library (through ORUAPI_COM<port>,
// which it reads at every open); origin says where it was named ("--device",
// a config file), for messages.
void NamePortDevice(int port, const std::string& device, const std::string& origin);

// Where the device of port was named: the origin NamePortDevice was given,
// else "ORUAPI_COM<port>".
std::string PortDeviceOrigin(int port);

}  // namespace orutool
