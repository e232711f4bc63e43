// What the library adds per port operation during an I2C read: I2cRead of a
// whole 24c02 on the simulated programmer, against the very same series of
// operations made directly on the simulated port. Prints the ratio of the
// two costs per operation after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "oruapi.h"
#include "sim/programmer.h"
#include "sim/sim_serial.h"

namespace {

constexpr int kDevice = 0xA0;
constexpr int kSize = 256;  // a 24c02
constexpr oru::SerialSettings kSettings{19200, 3};

// Line changes and samples a port has seen.
std::uint64_t PortOperations(const oru::sim::Programmer& programmer) {
  const oru::sim::OperationCounts& c = programmer.observed.counts;
  return c.setDtr + c.setRts + c.modemStatus;
}

void BM_LibraryI2cRead(benchmark::State& state) {
  oru::sim::ResetAll();
  setenv("ORUAPI_COM1", "sim:24c02", 1);
  I2cSetup(0, 1, 0, 0);  // external power: only the probe before the reads
  if (I2cPowerOn(1) != 1) {
    state.SkipWithError("the simulated programmer did not answer");
    return;
  }
  const oru::sim::Programmer& programmer = *oru::sim::Find("24c02");
  std::uint8_t buffer[kSize];
  const std::uint64_t before = PortOperations(programmer);
  for (auto _ : state) {
    if (I2cRead(kDevice, 0, buffer, kSize) != kSize) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer);
  }
  const std::uint64_t operations = PortOperations(programmer) - before;
  I2cPowerOff();
  state.counters["ops_per_read"] = static_cast<double>(operations) / state.iterations();
  state.counters["time_per_op"] = benchmark::Counter(
      static_cast<double>(operations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LibraryI2cRead)->Unit(benchmark::kMicrosecond);

// The read frame's port operations, written out on the port itself: DTR
// asserted is the clock low, RTS asserted the data low, CTS on the line low.
class DirectBus {
 public:
  explicit DirectBus(oru::SerialDevice& port) : port_(port) {}

  void Clock(bool high) { port_.SetDtr(!high); }
  void Data(bool high) { port_.SetRts(!high); }
  bool Line() { return (port_.ModemStatus() & oru::kModemCts) == 0; }

  void Start() { Clock(1), Data(1), Data(0), Clock(0); }
  void Stop() { Clock(0), Data(0), Clock(1), Data(1); }
  void Send(int value) {
    Clock(0);
    for (int bit = 7; bit >= 0; --bit) Data(((value >> bit) & 1) != 0), Clock(1), Clock(0);
  }
  int Receive() {
    Clock(0), Data(1);
    int value = 0;
    for (int bit = 0; bit < 8; ++bit) {
      Clock(1);
      value = (value << 1) | (Line() ? 1 : 0);
      Clock(0);
    }
    return value;
  }
  void Ack(bool high) { Clock(0), Data(high), Clock(1), Clock(0); }
  bool GotAck() {
    Clock(0), Data(1), Clock(1);
    const bool acked = !Line();
    Clock(0);
    return acked;
  }

 private:
  oru::SerialDevice& port_;
};

void BM_DirectSameOperations(benchmark::State& state) {
  oru::sim::ResetAll();
  auto port = oru::sim::OpenSimulatedPort("24c02", kSettings);
  const oru::sim::Programmer& programmer = *oru::sim::Find("24c02");
  DirectBus bus(*port);
  std::uint8_t buffer[kSize];
  const std::uint64_t before = PortOperations(programmer);
  for (auto _ : state) {
    bool ok = true;
    bus.Start();
    bus.Send(kDevice), ok = bus.GotAck() && ok;
    bus.Send(0), ok = bus.GotAck() && ok;
    bus.Stop();
    bus.Start();
    bus.Send(kDevice | 1), ok = bus.GotAck() && ok;
    for (int i = 0; i < kSize; ++i) {
      buffer[i] = static_cast<std::uint8_t>(bus.Receive());
      bus.Ack(i == kSize - 1);
    }
    bus.Stop();
    if (!ok) state.SkipWithError("not acknowledged");
    benchmark::DoNotOptimize(buffer);
  }
  const std::uint64_t operations = PortOperations(programmer) - before;
  state.counters["ops_per_read"] = static_cast<double>(operations) / state.iterations();
  state.counters["time_per_op"] = benchmark::Counter(
      static_cast<double>(operations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DirectSameOperations)->Unit(benchmark::kMicrosecond);

// The console report, followed by the library's cost per operation over the
// direct one.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // A single run, or the mean of repetitions.
      const bool usable = run.run_type == Run::RT_Iteration || run.aggregate_name == "mean";
      const auto found = run.counters.find("time_per_op");
      if (usable && found != run.counters.end() && !run.error_occurred)
        secondsPerOp_[run.run_name.function_name] = found->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto library = secondsPerOp_.find("BM_LibraryI2cRead");
    const auto direct = secondsPerOp_.find("BM_DirectSameOperations");
    if (library == secondsPerOp_.end() || direct == secondsPerOp_.end() || direct->second <= 0)
      return;
    std::printf("library / direct, per port operation: %.1f ns / %.1f ns = %.3f\n",
                library->second * 1e9, direct->second * 1e9, library->second / direct->second);
  }

 private:
  std::map<std::string, double> secondsPerOp_;  // seconds per operation, by benchmark
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
