// Cost of one line operation through the library's link against the same
// operation made directly on the simulated programmer's port.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "api/driver_state.h"
#include "link/link.h"
#include "sim/sim_serial.h"

namespace {

constexpr oru::SerialSettings kSettings{19200, 3};

void BM_DirectClockEdge(benchmark::State& state) {
  auto port = oru::sim::OpenSimulatedPort("none", kSettings);
  bool level = false;
  for (auto _ : state) {
    port->SetDtr(level);
    level = !level;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectClockEdge);

void BM_LinkClockEdge(benchmark::State& state) {
  setenv("ORUAPI_COM1", "sim:none", 1);
  oru::State().portNumber = 1;
  if (!oru::OpenLink()) {
    state.SkipWithError("simulated programmer did not answer");
    return;
  }
  std::uint8_t level = 0;
  for (auto _ : state) {
    oru::SetClock(level);
    level ^= 1;
  }
  oru::CloseLink();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinkClockEdge);

}  // namespace

BENCHMARK_MAIN();
