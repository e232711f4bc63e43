// Random sessions for the soak: what a client of either bus family does in
// one power cycle (setup, power-on, transfers, power-off), with a fault of
// the programmer or the part switched on now and then, as calls for the
// robustness harness (fuzz/harness).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "harness/call.h"
#include "harness/rig.h"

namespace oru::robust {

class SessionMaker {
 public:
  SessionMaker(const PartChoice& part, std::uint32_t seed);

  // The calls of one power cycle, faults included.
  std::vector<Call> NextCycle();

 private:
  std::int32_t Uniform(std::int32_t low, std::int32_t high);
  bool Chance(double p);
  void Add(Op op, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0, std::int32_t d = 0);
  void Setup();
  void Faults();
  void I2cTransfer();
  void MwTransfer();

  PartChoice part_;          // COM1's part
  bool i2c_;                 // a 24xx part (else 93xx or the empty socket)
  std::int32_t size_;        // its bytes (256 for the empty socket)
  std::int32_t mwWidth_;     // a 93xx part's address field in 16-bit organisation
  bool protectRegister_;     // a 93s part
  std::mt19937 random_;      // the session's dice
  std::vector<Call> calls_;  // the cycle being made
  std::uint32_t next_ = 0;   // seeds the data of the next write
};

}  // namespace oru::robust
