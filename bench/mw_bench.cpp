// Whole-chip MwRead and MwWrite of a simulated 93c46 (16-bit organisation,
// 64 words): port operations per byte, and the time of one port operation
// through the library against the same operations made directly on the
// simulated programmer's port.
//
// Everything runs on the virtual clock of the tests: the select and release
// handshakes sleep 10 ms while the status line catches up, and a write cycle
// takes 10 ms of clock time; on the virtual clock those sleeps cost no real
// time, so the figures are the cost of the code alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "link/link.h"
#include "oruapi.h"
#include "platform/platform.h"
#include "port/serial_device.h"
#include "sim/programmer.h"
#include "sim/sim_serial.h"
#include "support/virtual_clock.h"

namespace {

using oru::testing::ScopedPlatform;
using oru::testing::VirtualClock;

constexpr char kConfig[] = "93c46";
constexpr std::int32_t kChipBytes = 128;
constexpr oru::SerialSettings kSettings{19200, 3};

std::uint64_t PortOperations(const oru::sim::Programmer& programmer) {
  const oru::sim::OperationCounts& c = programmer.observed.counts;
  return c.setDtr + c.setRts + c.modemStatus + c.readByte + c.write + c.purge;
}

// Per-byte and per-operation counters from the operations of a run.
void Report(benchmark::State& state, std::uint64_t operations) {
  const double bytes = static_cast<double>(state.iterations()) * kChipBytes;
  state.counters["ops/byte"] = static_cast<double>(operations) / bytes;
  state.counters["time/op"] = benchmark::Counter(
      static_cast<double>(operations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// Through the library: the exports, on a link opened by MwPowerOn.
template <bool kWrite>
void BM_Library(benchmark::State& state) {
  VirtualClock clock;
  ScopedPlatform platform(clock);
  oru::sim::ResetAll();
  setenv("ORUAPI_COM1", (std::string("sim:") + kConfig).c_str(), 1);
  MwSetup(6, 0, 0, 0);
  if (MwPowerOn(1) != 1) {
    state.SkipWithError("the simulated programmer did not power on");
    return;
  }
  std::shared_ptr<oru::sim::Programmer> programmer = oru::sim::Find(kConfig);
  std::vector<std::uint8_t> buffer(kChipBytes, 0x5A);
  const std::uint64_t before = PortOperations(*programmer);
  for (auto _ : state) {
    const std::int32_t moved =
        kWrite ? MwWrite(0, buffer.data(), kChipBytes) : MwRead(0, buffer.data(), kChipBytes);
    if (moved != kChipBytes) state.SkipWithError("short transfer");
    benchmark::DoNotOptimize(buffer.data());
    buffer[0] ^= 1;
  }
  Report(state, PortOperations(*programmer) - before);
  MwPowerOff();
  oru::sim::ResetAll();
}

// The same port operations, in the same order, made straight on the
// simulated programmer's port without the library's layers.
class DirectBus {
 public:
  DirectBus(oru::SerialDevice& port, oru::Platform& platform) : port_(port), platform_(platform) {}

  void ReadChip(std::uint8_t* buffer) {
    for (std::uint16_t word = 0; word < kChipBytes / 2; ++word) {
      Handshake(oru::CmdAssert, false, 3);
      ShiftOut(static_cast<std::uint16_t>(0x6000 | word << 6), 10);
      const std::uint16_t value = ShiftIn(16);
      buffer[2 * word] = static_cast<std::uint8_t>(value);
      buffer[2 * word + 1] = static_cast<std::uint8_t>(value >> 8);
      Handshake(oru::CmdRelease, true, 30);
    }
  }

  bool WriteChip(const std::uint8_t* data) {
    Instruction(0x4C00);  // EWEN
    bool ready = true;
    for (std::uint16_t word = 0; word < kChipBytes / 2 && ready; ++word) {
      Handshake(oru::CmdAssert, false, 3);
      ShiftOut(static_cast<std::uint16_t>(0x5000 | word << 6), 10);
      ShiftOut(static_cast<std::uint16_t>(data[2 * word] | data[2 * word + 1] << 8), 16);
      Handshake(oru::CmdRelease, true, 30);
      ready = WaitReady();
    }
    Instruction(0x4000);  // EWDS
    return ready;
  }

 private:
  void Clock(bool high) { port_.SetDtr(!high); }
  void Data(bool high) { port_.SetRts(!high); }
  bool DataIn() { return (port_.ModemStatus() & oru::kModemCts) == 0; }

  bool Handshake(std::uint8_t command, bool statusWhenDone, int attempts) {
    Clock(false);
    Data(false);
    port_.Write(&command, 1);
    for (int i = 0; i < attempts; ++i) {
      platform_.PumpMessages();
      if (((port_.ModemStatus() & oru::kModemDsr) != 0) == statusWhenDone) return true;
      platform_.SleepMs(10);
    }
    return false;
  }

  void ShiftOut(std::uint16_t value, int bits) {
    Clock(false);
    Data(false);
    for (int i = 0; i < bits; ++i, value = static_cast<std::uint16_t>(value << 1)) {
      Data((value & 0x8000) != 0);
      Clock(true);
      Clock(false);
    }
  }

  std::uint16_t ShiftIn(int bits) {
    std::uint16_t value = 0;
    Clock(false);
    Data(true);
    for (int i = 0; i < bits; ++i) {
      Clock(true);
      Clock(false);
      value = static_cast<std::uint16_t>(value << 1 | (DataIn() ? 1 : 0));
    }
    return value;
  }

  bool WaitReady() {
    Handshake(oru::CmdAssert, false, 3);
    Data(true);
    bool ready = false;
    for (int polls = 0; polls < 100'000 && !(ready = DataIn()); ++polls) {
      Clock(true);
      Clock(false);
    }
    Handshake(oru::CmdRelease, true, 30);
    return ready;
  }

  void Instruction(std::uint16_t frame) {
    Handshake(oru::CmdAssert, false, 3);
    ShiftOut(frame, 10);
    Handshake(oru::CmdRelease, true, 30);
  }

  oru::SerialDevice& port_;
  oru::Platform& platform_;
};

template <bool kWrite>
void BM_Direct(benchmark::State& state) {
  VirtualClock clock;
  ScopedPlatform platform(clock);
  oru::sim::ResetAll();
  std::unique_ptr<oru::SerialDevice> port = oru::sim::OpenSimulatedPort(kConfig, kSettings);
  std::shared_ptr<oru::sim::Programmer> programmer = oru::sim::Find(kConfig);
  if (!port || !programmer) {
    state.SkipWithError("the simulated programmer did not open");
    return;
  }
  DirectBus bus(*port, clock);
  std::vector<std::uint8_t> buffer(kChipBytes, 0x5A);
  const std::uint64_t before = PortOperations(*programmer);
  for (auto _ : state) {
    if (kWrite) {
      if (!bus.WriteChip(buffer.data())) state.SkipWithError("not ready");
    } else {
      bus.ReadChip(buffer.data());
    }
    benchmark::DoNotOptimize(buffer.data());
    buffer[0] ^= 1;
  }
  Report(state, PortOperations(*programmer) - before);
  port.reset();
  oru::sim::ResetAll();
}

BENCHMARK(BM_Library<false>)->Name("MwRead/library")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Direct<false>)->Name("MwRead/direct")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Library<true>)->Name("MwWrite/library")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Direct<true>)->Name("MwWrite/direct")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
