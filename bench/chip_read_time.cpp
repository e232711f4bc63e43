// Whole-chip reads of a simulated 24c02 through oruchip's C interface, in
// wall time: the native counterpart of bench/web_read_time.mjs, which makes
// the same reads in the WebAssembly module under Node.js. Both read the same
// simulated part through the same port operations, so the ratio of their
// times is the ratio of the time per port operation.
//
//   chip_read_time [READS]   (default 200) prints "native: <ms> ms per read"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "oruchip.h"

int main(int argc, char** argv) {
  const int reads = argc > 1 ? std::atoi(argv[1]) : 200;
  if (reads < 1 || setenv("ORUAPI_COM1", "sim:24c02", 1) != 0) return 2;
  oruchip_chip* chip = nullptr;
  if (oruchip_open(1, "24c02", 0, 0, &chip) != ORUCHIP_OK) {
    std::fprintf(stderr, "chip_read_time: cannot open the simulated 24c02\n");
    return 1;
  }
  std::vector<std::uint8_t> bytes(oruchip_size(chip));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < reads; ++i) {
    if (oruchip_read(chip, 0, bytes.data(), static_cast<std::uint32_t>(bytes.size()), nullptr,
                     nullptr) != ORUCHIP_OK) {
      std::fprintf(stderr, "chip_read_time: read %d failed\n", i);
      oruchip_close(chip);
      return 1;
    }
  }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  oruchip_close(chip);
  std::printf("native: %.4f ms per read (%d reads of %zu bytes)\n", took.count() / reads, reads,
              bytes.size());
  return 0;
}
