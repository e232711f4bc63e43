#include <time.h>

#include <cerrno>

#include "platform/system_platform.h"

namespace oru {
namespace {

timespec Monotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

class PosixPlatform final : public Platform {
 public:
  void SleepMs(std::uint32_t ms) override {
    timespec rest{static_cast<time_t>(ms / 1000),
                  static_cast<long>(ms % 1000) * 1'000'000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
  }

  std::uint32_t TickMs() override {
    const timespec now = Monotonic();
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000);
  }

  std::int64_t Seconds() override { return Monotonic().tv_sec; }

  std::uint64_t NowUs() override {
    const timespec now = Monotonic();
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000;
  }

  void PumpMessages() override { PumpGlibEvents(); }
};

// Never destroyed: the library runs nothing of its own at unload.
PosixPlatform* const systemPlatform = new PosixPlatform;

}  // namespace

Platform& SystemPlatform() { return *systemPlatform; }

}  // namespace oru
