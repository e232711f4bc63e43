// The ioctl, tcflush and write seen by a binary linked with
// -Wl,--wrap=ioctl,--wrap=tcflush,--wrap=write: modem-line requests answered
// from the installed FakeModem, the output queue modelled on its far end,
// everything else passed on.
#include "unit/fake_modem_ioctl.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

extern "C" int __real_ioctl(int fd, unsigned long request, ...);
extern "C" int __real_tcflush(int fd, int queue);
extern "C" ssize_t __real_write(int fd, const void* data, size_t count);

namespace oru::testing {
namespace {

// The modem answering now; null: none. Atomic: a far end's thread writes too.
std::atomic<FakeModem*> installed = nullptr;

// Bytes written to the port that the far end has not read.
std::size_t Queued(const FakeModem& modem) {
  const std::size_t taken = modem.taken ? modem.taken() : 0;
  return modem.sent > taken ? modem.sent - taken : 0;
}

// Discards what the far end has not read: waits (at most a second) until
// every byte written has reached the pty's master, which the kernel does
// after the write returns, then flushes the master's input.
void DiscardQueued(FakeModem& modem) {
  for (int wait = 0; wait < 1000; ++wait) {
    int landed = 0;
    if (__real_ioctl(modem.farEnd, FIONREAD, &landed) != 0) break;
    if (static_cast<std::size_t>(landed) >= Queued(modem)) break;
    poll(nullptr, 0, 1);
  }
  __real_tcflush(modem.farEnd, TCIFLUSH);
  modem.sent = modem.taken ? modem.taken() : 0;
}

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

// Counts and logs one request.
void Seen(FakeModem& modem, unsigned long request) {
  ++modem.calls[request];
  modem.log.push_back(request);
}

// ioctl with the installed modem, if any.
int FakeIoctl(int fd, unsigned long request, void* argument) {
  FakeModem* const modem = installed;
  if (modem == nullptr) return __real_ioctl(fd, request, argument);
  Seen(*modem, request);
  if (request == TIOCMBIS || request == TIOCMBIC || request == TIOCMGET)
    return Answer(*modem, request, static_cast<int*>(argument));
  if (request == TIOCOUTQ && modem->farEnd >= 0) {
    *static_cast<int*>(argument) = static_cast<int>(Queued(*modem));
    return 0;
  }
  return __real_ioctl(fd, request, argument);
}

// tcflush with the installed modem, if any.
int FakeFlush(int fd, int queue) {
  FakeModem* const modem = installed;
  if (modem != nullptr) {
    Seen(*modem, TCFLSH);
    if (modem->farEnd >= 0 && (queue == TCOFLUSH || queue == TCIOFLUSH)) DiscardQueued(*modem);
  }
  return __real_tcflush(fd, queue);
}

// write with the installed modem, if any: counts what goes to the port.
ssize_t FakeWrite(int fd, const void* data, size_t count) {
  const ssize_t n = __real_write(fd, data, count);
  FakeModem* const modem = installed;
  if (modem != nullptr && modem->farEnd >= 0 && fd != modem->farEnd && n > 0)
    modem->sent += static_cast<std::size_t>(n);
  return n;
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

extern "C" int __wrap_tcflush(int fd, int queue) { return oru::testing::FakeFlush(fd, queue); }

extern "C" ssize_t __wrap_write(int fd, const void* data, size_t count) {
  return oru::testing::FakeWrite(fd, data, count);
}
