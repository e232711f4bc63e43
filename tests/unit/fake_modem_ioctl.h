// A modem for pseudo-terminals, which refuse the modem-line ioctls.
//
// A test binary linked with -Wl,--wrap=ioctl (and fake_modem_ioctl.cpp) routes
// every ioctl of its own code and of the static library through the fake.
// While a FakeModem is installed, TIOCMBIS, TIOCMBIC and TIOCMGET are answered
// from it; every request, answered or passed on to the real ioctl, is counted.
// With none installed, every request goes to the real ioctl uncounted.
#pragma once

#include <map>

namespace oru::testing {

struct FakeModem {
  bool dtr = false;   // DTR output, as the code under test last set it
  bool rts = false;   // RTS output, as the code under test last set it
  bool cts = false;   // CTS input, set by the test
  bool dsr = false;   // DSR input, set by the test
  int failErrno = 0;  // nonzero: the modem requests fail with this errno
  std::map<unsigned long, int> calls;  // requests seen, by request number
  int lastBits = 0;  // line bits of the last TIOCMBIS or TIOCMBIC

  // How many times request was seen.
  int Count(unsigned long request) const {
    const auto it = calls.find(request);
    return it == calls.end() ? 0 : it->second;
  }

  // Every request seen.
  int Total() const {
    int total = 0;
    for (const auto& entry : calls) total += entry.second;
    return total;
  }
};

// Installs modem for its lifetime (one at a time).
class ScopedFakeModem {
 public:
  explicit ScopedFakeModem(FakeModem& modem);
  ~ScopedFakeModem();
  ScopedFakeModem(const ScopedFakeModem&) = delete;
  ScopedFakeModem& operator=(const ScopedFakeModem&) = delete;
};

}  // namespace oru::testing
