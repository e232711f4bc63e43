// The library's one global record of options, link state and port.
//
// A caller holds no handle: every export reads and writes this record, so
// the library drives one programmer on one port at a time. Flags hold 0 or 1.
#pragma once

#include <cstdint>

#include "port/comm_port.h"

namespace oru {

struct DriverState {
  std::int32_t mwAddressBits = 6;    // Microwire address width, 16-bit organisation
  std::uint8_t mwByteOrg = 0;        // Microwire device in 8-bit organisation
  std::uint8_t mwProtectSupport = 0; // Microwire device has a protect register
  std::uint32_t bitDelayCount = 0;   // tick reads between line edges
  std::uint8_t externalPower = 0;    // the target has a supply of its own
  std::uint8_t i2cLineInit = 0;      // I2C power-on ends with a clock pulse
  std::uint8_t linkOpen = 0;         // port open and programmer probed
  std::uint8_t i2cWordAddress = 0;   // I2C memory address is two bytes
  std::uint8_t i2cAuxOff = 0;        // I2C power-on ends with CmdAuxOff
  std::int32_t portNumber = 1;       // COM port of the next OpenLink
  CommPort* commPort = nullptr;      // the one serial channel
};

// The record, with the load-time step already run.
extern DriverState driverState;
inline DriverState& State() { return driverState; }

// The load-time step: points commPort at the one CommPort and sets its rate
// to 19200. Runs when the library loads; running it again changes nothing.
void LoadTimeStep() noexcept;

// The flag value of an argument: 1 for any nonzero value.
constexpr std::uint8_t Flag(std::int32_t value) { return value != 0 ? 1 : 0; }

}  // namespace oru
