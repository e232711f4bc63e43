// A short Microwire session through the exports, on the virtual clock of the
// tests so that its trace is the same at every run: text written two bytes
// at a time at byte addresses 0, 2, 4, ..., then read back whole. COM1 must
// name a simulated 93c46 with trace=FILE.
//
// Usage: mw_trace_session 16|8   (the part's organisation)
// Exits 0 when the text read back is the text written.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "oruapi.h"
#include "sim/programmer.h"
#include "support/virtual_clock.h"

namespace {

constexpr char kText[] = "Hi, 93xx!";  // 10 bytes with the NUL
constexpr std::int32_t kSize = sizeof kText;

int Session(std::int32_t byteOrg) {
  MwSetup(6, byteOrg, 0, 0);
  if (MwPowerOn(1) != 1) {
    std::fprintf(stderr, "power-on failed\n");
    return 1;
  }
  for (std::int32_t at = 0; at < kSize; at += 2) {
    if (MwWrite(at, reinterpret_cast<const std::uint8_t*>(kText) + at, 2) != 2) {
      std::fprintf(stderr, "write at %d failed\n", at);
      return 1;
    }
  }
  char back[kSize] = {};
  if (MwRead(0, reinterpret_cast<std::uint8_t*>(back), kSize) != kSize ||
      std::memcmp(back, kText, kSize) != 0) {
    std::fprintf(stderr, "read back differs\n");
    return 1;
  }
  MwPowerOff();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  oru::testing::VirtualClock clock;
  oru::testing::ScopedPlatform platform(clock);
  const int status = Session(argc > 1 && std::strcmp(argv[1], "8") == 0 ? 1 : 0);
  oru::sim::ResetAll();  // the trace is complete once its programmer is gone
  return status;
}
