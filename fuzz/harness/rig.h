// The bench a robustness run works on: the library's record reset, a virtual
// clock, and simulated programmers behind every port number the run can
// reach.
//
// Ports (a fuzzed port argument of 1 or more is mapped onto these by
// MapPort, so no call can reach an unset ORUAPI_COM<n>, which would name one
// of the machine's own serial devices):
//   COM1           the programmer with the chosen part: faults are switched
//                  and its memory is checked
//   COM2           the same part on a programmer that another program holds
//   COM3, COM2^31-1  a device path that does not exist
//   COM4           a malformed sim: line
//   COM100         the simulated programmer with an empty socket
// Every other ORUAPI_COM<n> up to 64 names a path that does not exist.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "harness/part_map.h"
#include "sim/programmer.h"
#include "support/virtual_clock.h"

namespace oru::robust {

// The part in COM1's socket.
struct PartChoice {
  std::string_view name = "none";  // a part name of the simulated programmer
  std::uint8_t pins = 0;           // 24xx: address pins A2..A0 (addr=)
  bool byteOrg = false;            // 93c: 8-bit organisation (org=8)

  // The sim: line after "sim:".
  std::string Config() const;
};

// Every part name a run may choose, the empty socket included.
std::span<const std::string_view> PartNames();

class Rig {
 public:
  // Points every port up to 64 and the special numbers at nothing. Once per
  // process, before the first Rig.
  static void PointPortsAway();

  // The port a fuzzed port argument reaches: as given below 1 (refused by
  // the library before any lookup), else one of the ports above.
  static std::int32_t MapPort(std::int32_t raw);

  // Points COM1 and COM2 at part. Call before the Rig is made (setenv keeps
  // its strings for the process, so this stays out of a heap count).
  static void PointPortsAt(const PartChoice& part);

  // A fresh library record, fresh programmers and a virtual clock that
  // moves stepUs per port operation, installed for the Rig's lifetime.
  Rig(const PartChoice& part, std::uint64_t stepUs);
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  sim::Programmer& main() { return *main_; }  // COM1
  // The programmer port reaches; nullptr where no port opens.
  sim::Programmer* ProgrammerOf(std::int32_t port);
  PartView part();
  testing::VirtualClock& clock() { return clock_; }

  // Port operations made so far on every programmer.
  std::uint64_t Traffic() const;

  // Drops the programmers' logs of the bytes written to them (kept for
  // tests, never read here), which grow with every command byte; returns
  // how many writes they held.
  std::size_t ForgetWrites();

  // Open file descriptors of the process.
  static int OpenDescriptors();

 private:
  PartChoice choice_;                       // COM1's part
  testing::VirtualClock clock_;             // the run's time
  testing::ScopedPlatform platform_;        // clock_ installed
  std::shared_ptr<sim::Programmer> main_;   // COM1
  std::shared_ptr<sim::Programmer> held_;   // COM2
  std::shared_ptr<sim::Programmer> empty_;  // COM100
};

}  // namespace oru::robust
