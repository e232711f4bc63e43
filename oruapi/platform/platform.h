// The platform seam: time and the host's message pump.
//
// The library never calls the operating system's sleep, clocks or event loop
// directly; it goes through the Platform installed here. The default is the
// system's own (platform_posix.cpp); tests install a virtual clock so that
// waits take no real time and their length can be asserted exactly.
#pragma once

#include <cstdint>

namespace oru {

class Platform {
 public:
  virtual ~Platform() = default;

  // Sleeps the calling thread for ms milliseconds.
  virtual void SleepMs(std::uint32_t ms) = 0;

  // Monotonic milliseconds since an arbitrary origin; wraps at 2^32.
  virtual std::uint32_t TickMs() = 0;

  // Monotonic whole seconds since an arbitrary origin: the clock of time
  // limits counted in seconds.
  virtual std::int64_t Seconds() = 0;

  // Monotonic microseconds since an arbitrary origin: the clock of the
  // simulated programmer and of its traces.
  virtual std::uint64_t NowUs() = 0;

  // One pass of the host's message pump: handles the window events waiting
  // for the calling thread and returns without waiting for more.
  virtual void PumpMessages() = 0;
};

// The platform in use; the system's own unless a test installed another.
Platform& CurrentPlatform();

// Installs p (nullptr restores the system's own). Returns the previous one.
Platform* InstallPlatform(Platform* p);

}  // namespace oru
