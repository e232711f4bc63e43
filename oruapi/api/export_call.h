// How every export runs its body: one export at a time, and no exception
// ever crosses the C boundary.
#pragma once

#include <atomic>
#include <type_traits>

namespace oru {

// Held while an export runs. A second export, from a host handler run by the
// message pump or from another thread, finds it taken and is refused.
class ExportSlot {
 public:
  ExportSlot() noexcept : acquired_(!running.test_and_set(std::memory_order_acquire)) {}
  ~ExportSlot() {
    if (acquired_) running.clear(std::memory_order_release);
  }
  ExportSlot(const ExportSlot&) = delete;
  ExportSlot& operator=(const ExportSlot&) = delete;

  bool acquired() const noexcept { return acquired_; }

 private:
  static inline std::atomic_flag running = ATOMIC_FLAG_INIT;  // an export runs
  bool acquired_;  // this call holds the slot
};

// Runs body and returns its result; returns refused instead when another
// export is running or the body throws.
template <typename Result, typename Body>
Result RunExport(Result refused, Body&& body) noexcept {
  ExportSlot slot;
  if (!slot.acquired()) return refused;
  try {
    return body();
  } catch (...) {
    return refused;
  }
}

// The same for exports without a result: a refused call changes nothing.
template <typename Body>
void RunExport(Body&& body) noexcept {
  ExportSlot slot;
  if (!slot.acquired()) return;
  try {
    body();
  } catch (...) {
  }
}

}  // namespace oru
