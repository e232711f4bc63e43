// Time and the message pump in a web page (Emscripten with Asyncify).
//
// A page has one thread, and the browser runs its events only while the
// module is not running. So a sleep and a pass of the message pump suspend
// the module's stack (emscripten_sleep, an Asyncify wait) and hand the
// thread back to the browser, which resumes the module from its timer.
#include <emscripten.h>

#include "platform/system_platform.h"

namespace oru {
namespace {

// Milliseconds since the page's time origin, with a fraction (performance.now).
double NowMs() { return emscripten_get_now(); }

class BrowserPlatform final : public Platform {
 public:
  // Suspends for ms milliseconds; the page's events run meanwhile.
  void SleepMs(std::uint32_t ms) override { emscripten_sleep(ms); }

  std::uint32_t TickMs() override {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(NowMs()));
  }

  std::int64_t Seconds() override { return static_cast<std::int64_t>(NowMs() / 1000.0); }

  std::uint64_t NowUs() override { return static_cast<std::uint64_t>(NowMs() * 1000.0); }

  // Suspends until the browser has run the events waiting (a zero timer).
  void PumpMessages() override { emscripten_sleep(0); }
};

// Never destroyed: the library runs nothing of its own at unload.
BrowserPlatform* const systemPlatform = new BrowserPlatform;

}  // namespace

Platform& SystemPlatform() { return *systemPlatform; }

}  // namespace oru
