// Time and the message pump in a web page (Emscripten with Asyncify).
//
// A page has one thread, and the browser runs its events only while the
// module is not running. So a sleep and a pass of the message pump suspend
// the module's stack (Asyncify) and hand the thread back to the browser,
// which resumes the module from a timer (a sleep) or a message (the pump).
#include <emscripten.h>

#include "platform/system_platform.h"

namespace oru {
namespace {

// Suspends until the events already waiting have run, and no longer: a
// message to itself rather than a zero timer, which the browser holds for
// a millisecond or more (4 ms once timers nest). A pass of the message pump
// must not let time pass that the library's waits do not count: a chip
// select handshake that found the status already changed would end sooner
// than its sleep would have, and a 93s part would still be in the
// programming cycle the instruction before started.
// clang-format off
EM_ASYNC_JS(void, YieldToEvents, (), {
  await new Promise(function(resolve) {
    if (typeof MessageChannel === 'undefined') {
      setImmediate(resolve);
      return;
    }
    const channel = new MessageChannel();
    channel.port1.onmessage = function() {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(0);
  });
});
// clang-format on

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

  // Suspends until the browser has run the events waiting.
  void PumpMessages() override { YieldToEvents(); }
};

// Never destroyed: the library runs nothing of its own at unload.
BrowserPlatform* const systemPlatform = new BrowserPlatform;

}  // namespace

Platform& SystemPlatform() { return *systemPlatform; }

}  // namespace oru
