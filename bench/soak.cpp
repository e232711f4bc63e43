// The soak: thousands of power cycles with transfers of both families on
// the simulated programmer, every part kind in turn, faults of the
// programmer and the part switched on at random, every call held to its
// contract by the robustness harness (which also checks that every write
// reported is in the part). At the end the process must hold the
// descriptors and the heap it held at the start, and the heap must not grow
// over the life of one programmer.
//
//   soak [cycles per part, default 200] [seed, default 1] [part: only this one]
//
// ORUAPI_SOAK_TRACE=1 prints every call and its result.
// Prints its figures; exits 1 on a broken contract or a leak. Run it with
// GLIBC_TUNABLES=glibc.malloc.tcache_count=0 (bench/soak.sh does), else the
// chunks glibc keeps per thread count as in use.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "harness/rig.h"
#include "soak_sessions.h"

namespace {

using oru::robust::Harness;
using oru::robust::PartChoice;
using oru::robust::Rig;

// What one programmer's heap peak may rise from the first half of its
// cycles to the second: a few nodes of the queues and trees that reach
// their size late (about 3 KB, the same over 200 or 800 cycles). An
// unbounded log or queue grows by far more.
constexpr std::ptrdiff_t kGrowthAllowance = 8192;

// Bytes the heap holds in use now.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

// Every part, the 24xx with their address pins somewhere other than 0 and
// the 93c parts in both organisations.
std::vector<PartChoice> Choices() {
  std::vector<PartChoice> choices;
  std::uint8_t pins = 0;
  for (const std::string_view name : oru::robust::PartNames()) {
    choices.push_back({name, static_cast<std::uint8_t>(pins++ % 8), false});
    if (name.starts_with("93c")) choices.push_back({name, 0, true});
  }
  return choices;
}

// What one part's run left behind.
struct PartRun {
  std::uint64_t calls = 0;         // calls made
  std::uint64_t writesLogged = 0;  // writes the simulated programmers logged for tests
  std::ptrdiff_t heapGrowth = 0;   // the heap's peak in the second half less the first's
};

[[noreturn]] void Broken(const PartChoice& part, int cycle, const std::string& what) {
  std::fprintf(stderr, "soak: %s, cycle %d: contract broken: %s\n", part.Config().c_str(), cycle,
               what.c_str());
  std::exit(1);
}

// Runs cycles power cycles on part; adds what the harness covered to total.
PartRun RunPart(const PartChoice& part, int cycles, std::uint32_t seed,
                oru::robust::Coverage& total) {
  Rig::PointPortsAt(part);
  PartRun run;
  Rig rig(part, 20 + seed % 4 * 100);
  Harness harness(rig);
  const char* trace = std::getenv("ORUAPI_SOAK_TRACE");
  harness.trace = trace != nullptr && std::string(trace) == "1";
  oru::robust::SessionMaker sessions(part, seed);
  // The heap after each cycle: buffers reach their capacity in the first
  // half; a leak keeps growing through the second.
  std::size_t firstHalfPeak = 0;
  std::size_t secondHalfPeak = 0;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    for (const oru::robust::Call& call : sessions.NextCycle()) {
      ++run.calls;
      const std::string wrong = harness.Run(call);
      if (!wrong.empty()) Broken(part, cycle, wrong);
    }
    // The programmers' logs for tests grow with every command byte; they
    // are counted and dropped, so the heap shows the rest.
    run.writesLogged += rig.ForgetWrites();
    std::size_t& peak = cycle < cycles / 2 ? firstHalfPeak : secondHalfPeak;
    peak = std::max(peak, HeapInUse());
  }
  // Every write reported must now be in the part.
  if (const std::string wrong = harness.Finish(); !wrong.empty()) Broken(part, cycles, wrong);
  if (cycles >= 2)
    run.heapGrowth =
        static_cast<std::ptrdiff_t>(secondHalfPeak) - static_cast<std::ptrdiff_t>(firstHalfPeak);
  total.Add(harness.coverage());
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 200;
  const auto seed = static_cast<std::uint32_t>(argc > 2 ? std::atol(argv[2]) : 1);
  Rig::PointPortsAway();
  std::vector<PartChoice> choices = Choices();
  if (argc > 3)
    std::erase_if(choices, [argv](const PartChoice& c) { return c.Config() != argv[3]; });
  // One short pass first, so that setenv's strings and the library's first
  // allocations are in place before the counts are taken.
  oru::robust::Coverage warmup;
  for (const PartChoice& part : choices) RunPart(part, 2, seed, warmup);

  std::printf("soak: %zu parts x %d power cycles, seed %u\n", choices.size(), cycles, seed);
  std::fflush(stdout);  // stdout's buffer is allocated before the counts

  std::vector<PartRun> runs(choices.size());
  const int descriptors = Rig::OpenDescriptors();
  const std::size_t heap = HeapInUse();
  const auto start = std::chrono::steady_clock::now();
  oru::robust::Coverage total;
  for (std::size_t i = 0; i < choices.size(); ++i)
    runs[i] = RunPart(choices[i], cycles, seed + static_cast<std::uint32_t>(i), total);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int descriptorsAfter = Rig::OpenDescriptors();
  const std::size_t heapAfter = HeapInUse();

  std::uint64_t calls = 0;
  std::uint64_t writesLogged = 0;
  std::ptrdiff_t mostGrowth = 0;
  bool grew = false;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    calls += runs[i].calls;
    writesLogged += runs[i].writesLogged;
    mostGrowth = std::max(mostGrowth, runs[i].heapGrowth);
    if (runs[i].heapGrowth > kGrowthAllowance) {
      std::printf("soak: %s: heap grew by %td bytes in the second half of %d cycles\n",
                  choices[i].Config().c_str(), runs[i].heapGrowth, cycles);
      grew = true;
    }
  }
  std::printf("soak: %zu parts x %d power cycles = %zu cycles, %llu calls in %.1f s\n",
              choices.size(), cycles, choices.size() * static_cast<std::size_t>(cycles),
              static_cast<unsigned long long>(calls), seconds);
  std::printf("%s\n", total.Report().c_str());
  std::printf("soak: the simulated programmers logged %llu writes for tests (%.1f per cycle)\n",
              static_cast<unsigned long long>(writesLogged),
              static_cast<double>(writesLogged) / static_cast<double>(choices.size() * cycles));
  std::printf("soak: descriptors %d before, %d after; heap in use %zu bytes before, %zu after\n",
              descriptors, descriptorsAfter, heap, heapAfter);
  std::printf(
      "soak: one programmer's heap peak rose by at most %td bytes from the first half "
      "of its cycles to the second\n",
      mostGrowth);
  const bool leaked = descriptorsAfter != descriptors || heapAfter > heap;
  if (leaked) std::printf("soak: LEAK\n");
  return leaked || grew ? 1 : 0;
}
