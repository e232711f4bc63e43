/*
 * Preloaded into Wine for the Win32 channel's tests: gives one pseudo-terminal
 * modem lines. A pty refuses the modem-line ioctls that Wine's serial code
 * makes (EscapeCommFunction and GetCommModemStatus become TIOCMGET, TIOCMSET
 * and the like, in the program's own process); here they act on a small state
 * file instead, which the test reads and writes through Wine's Z: drive.
 *
 * ORUAPI_MODEM_PTY   the pty slave's path; other descriptors are left alone
 * ORUAPI_MODEM_LINES the state file: eight 32-bit words, see enum Word
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

enum Word {
  kDtr,      /* DTR as last set: 1 asserted */
  kRts,      /* RTS as last set */
  kCts,      /* CTS the far end shows: 1 on */
  kDsr,      /* DSR the far end shows */
  kLineSets, /* modem-line writes (TIOCMSET, TIOCMBIS, TIOCMBIC) */
  kLineGets, /* modem-line reads (TIOCMGET) */
  kFlushes,  /* tcflush calls */
  kFail,     /* nonzero: every modem-line call fails with EIO (unplugged) */
  kWords
};

static int IsThePty(int fd) {
  const char* pty = getenv("ORUAPI_MODEM_PTY");
  if (pty == NULL) return 0;
  char link[64], target[256];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  target[n] = 0;
  return strcmp(target, pty) == 0;
}

static int Load(uint32_t* words) {
  const char* path = getenv("ORUAPI_MODEM_LINES");
  const int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) return 0;
  const ssize_t n = pread(fd, words, kWords * sizeof *words, 0);
  close(fd);
  return n == (ssize_t)(kWords * sizeof *words);
}

static void Store(const uint32_t* words) {
  const char* path = getenv("ORUAPI_MODEM_LINES");
  const int fd = path ? open(path, O_WRONLY | O_CLOEXEC) : -1;
  if (fd < 0) return;
  if (pwrite(fd, words, kWords * sizeof *words, 0) < 0) {
  }
  close(fd);
}

static int ModemIoctl(unsigned long request, int* arg) {
  uint32_t w[kWords];
  if (!Load(w)) return errno = EIO, -1;
  if (w[kFail]) return errno = EIO, -1;
  if (request == TIOCMGET) {
    *arg = (w[kDtr] ? TIOCM_DTR : 0) | (w[kRts] ? TIOCM_RTS : 0) | (w[kCts] ? TIOCM_CTS : 0) |
           (w[kDsr] ? TIOCM_DSR : 0);
    ++w[kLineGets];
  } else {
    int lines = (w[kDtr] ? TIOCM_DTR : 0) | (w[kRts] ? TIOCM_RTS : 0);
    if (request == TIOCMSET) lines = *arg;
    if (request == TIOCMBIS) lines |= *arg;
    if (request == TIOCMBIC) lines &= ~*arg;
    w[kDtr] = (lines & TIOCM_DTR) != 0;
    w[kRts] = (lines & TIOCM_RTS) != 0;
    ++w[kLineSets];
  }
  Store(w);
  return 0;
}

int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  if ((request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC) &&
      IsThePty(fd))
    return ModemIoctl(request, (int*)arg);
  static int (*next)(int, unsigned long, ...);
  if (next == NULL) next = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
  return next(fd, request, arg);
}

int tcflush(int fd, int queue) {
  if (IsThePty(fd)) {
    uint32_t w[kWords];
    if (Load(w)) {
      ++w[kFlushes];
      Store(w);
    }
  }
  static int (*next)(int, int);
  if (next == NULL) next = (int (*)(int, int))dlsym(RTLD_NEXT, "tcflush");
  return next(fd, queue);
}
