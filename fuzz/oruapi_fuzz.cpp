// The fuzz target: every export of the C interface, called in the order and
// with the arguments the input gives (fuzz_input.h), against a simulated
// programmer whose faults the input switches between calls. After every
// call the harness holds the library to its contracts; after every input the
// process must hold no more descriptors or heap than before it. A broken
// contract aborts with what was broken.
//
// ORUAPI_FUZZ_STATS=1 prints, at exit, what the inputs run covered;
// ORUAPI_FUZZ_TRACE=1 prints every call and its result (to replay a finding).
#include <sanitizer/allocator_interface.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "harness/harness.h"
#include "harness/rig.h"

namespace {

using oru::robust::Harness;
using oru::robust::Rig;

// Calls per input: enough for a session of either family with faults, short
// enough that an input runs in milliseconds.
constexpr int kMaxCalls = 64;

// What every input run so far covered.
struct Totals {
  oru::robust::Coverage coverage;  // summed over inputs
  std::uint64_t inputs = 0;        // inputs run
  bool trace = false;              // ORUAPI_FUZZ_TRACE=1: print every call
};
Totals totals;

[[noreturn]] void Broken(const std::string& what) {
  std::fprintf(stderr, "oruapi_fuzz: contract broken: %s\n", what.c_str());
  std::abort();
}

void PrintTotals() {
  std::fprintf(stderr, "oruapi_fuzz: %llu inputs\n%s\n",
               static_cast<unsigned long long>(totals.inputs), totals.coverage.Report().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Rig::PointPortsAway();
  const char* stats = std::getenv("ORUAPI_FUZZ_STATS");
  if (stats != nullptr && std::string(stats) == "1") std::atexit(PrintTotals);
  const char* trace = std::getenv("ORUAPI_FUZZ_TRACE");
  totals.trace = trace != nullptr && std::string(trace) == "1";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  oru::robust::FuzzInput input(data, size);
  const oru::robust::RunSetup setup = input.Setup();
  Rig::PointPortsAt(setup.part);
  const int descriptors = Rig::OpenDescriptors();
  const std::size_t heap = __sanitizer_get_current_allocated_bytes();
  {
    Rig rig(setup.part, setup.stepUs);
    Harness harness(rig);
    harness.trace = totals.trace;
    for (int i = 0; i < kMaxCalls && !input.Empty(); ++i) {
      const std::string wrong = harness.Run(input.NextCall(i));
      if (!wrong.empty()) Broken(wrong);
    }
    if (const std::string wrong = harness.Finish(); !wrong.empty()) Broken(wrong);
    totals.coverage.Add(harness.coverage());
    ++totals.inputs;
  }
  if (Rig::OpenDescriptors() != descriptors)
    Broken("descriptors open: " + std::to_string(descriptors) + " before the input, " +
           std::to_string(Rig::OpenDescriptors()) + " after");
  const std::size_t heapAfter = __sanitizer_get_current_allocated_bytes();
  if (heapAfter > heap)
    Broken("heap grew by " + std::to_string(heapAfter - heap) + " bytes over one input");
  return 0;
}
