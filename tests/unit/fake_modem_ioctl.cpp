// The ioctl seen by a binary linked with -Wl,--wrap=ioctl: modem-line
// requests answered from the installed FakeModem, everything else passed on.
#include "unit/fake_modem_ioctl.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <cstdarg>

extern "C" int __real_ioctl(int fd, unsigned long request, ...);

namespace oru::testing {
namespace {

FakeModem* installed = nullptr;  // the modem answering now; null: none

// Answers one modem-line request from modem; the line bits live at *bits.
int Answer(FakeModem& modem, unsigned long request, int* bits) {
  if (modem.failErrno != 0) {
    errno = modem.failErrno;
    return -1;
  }
  if (request == TIOCMGET) {
    *bits = (modem.dtr ? TIOCM_DTR : 0) | (modem.rts ? TIOCM_RTS : 0) |
            (modem.cts ? TIOCM_CTS : 0) | (modem.dsr ? TIOCM_DSR : 0);
    return 0;
  }
  const bool on = request == TIOCMBIS;
  modem.lastBits = *bits;
  if (*bits & TIOCM_DTR) modem.dtr = on;
  if (*bits & TIOCM_RTS) modem.rts = on;
  return 0;
}

// ioctl with the installed modem, if any.
int FakeIoctl(int fd, unsigned long request, void* argument) {
  if (installed == nullptr) return __real_ioctl(fd, request, argument);
  ++installed->calls[request];
  if (request == TIOCMBIS || request == TIOCMBIC || request == TIOCMGET)
    return Answer(*installed, request, static_cast<int*>(argument));
  return __real_ioctl(fd, request, argument);
}

}  // namespace

ScopedFakeModem::ScopedFakeModem(FakeModem& modem) { installed = &modem; }
ScopedFakeModem::~ScopedFakeModem() { installed = nullptr; }

}  // namespace oru::testing

extern "C" int __wrap_ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  return oru::testing::FakeIoctl(fd, request, argument);
}
