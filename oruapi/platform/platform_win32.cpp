// The operating system's own time and message pump on Windows.
#include <windows.h>

#include "platform/system_platform.h"

namespace oru {
namespace {

// A pass dispatches at most this many messages, so a host that keeps posting
// work cannot hold the library in its pump.
constexpr int kMaxDispatchesPerPass = 64;

class Win32Platform final : public Platform {
 public:
  void SleepMs(std::uint32_t ms) override { Sleep(ms); }

  // GetTickCount: the millisecond tick of the bit delay, wrapping at 2^32.
  std::uint32_t TickMs() override { return GetTickCount(); }

  std::int64_t Seconds() override { return static_cast<std::int64_t>(GetTickCount64() / 1000); }

  std::uint64_t NowUs() override {
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    const auto counts = static_cast<std::uint64_t>(count.QuadPart);
    return counts / frequency_ * 1'000'000 + counts % frequency_ * 1'000'000 / frequency_;
  }

  // One pass of the calling thread's queue: each waiting message is
  // translated and dispatched to its window. The library has no window of
  // its own. A quit request is the host's loop's to see: it is posted again
  // and ends the pass.
  void PumpMessages() override {
    MSG message;
    for (int i = 0; i < kMaxDispatchesPerPass; ++i) {
      if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) break;
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }

 private:
  static std::uint64_t Frequency() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart > 0 ? static_cast<std::uint64_t>(frequency.QuadPart) : 1;
  }

  std::uint64_t frequency_ = Frequency();  // counts per second of the counter
};

// Never destroyed: the library runs nothing of its own at unload.
Win32Platform* const systemPlatform = new Win32Platform;

}  // namespace

Platform& SystemPlatform() { return *systemPlatform; }

}  // namespace oru
