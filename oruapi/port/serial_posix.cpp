// The serial driver on POSIX systems: termios for the frame and the time-outs,
// ioctl for exclusive use and the modem-control lines.
//
// The descriptor stays non-blocking; every wait is a poll bounded by the
// open's time-out. The line calls (SetDtr, SetRts, ModemStatus) are one ioctl
// each and nothing else: they are the whole cost of a bus edge.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>

#include "port/os_serial.h"

namespace oru {
namespace {

using Clock = std::chrono::steady_clock;

// The bit rates with a termios speed constant.
struct Speed {
  std::uint32_t baudRate;  // bits per second
  speed_t constant;        // its B-constant
};
constexpr Speed kSpeeds[] = {
    {1200, B1200},   {2400, B2400},     {4800, B4800},
    {9600, B9600},   {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}};

// The control flags that hand a modem line to the driver: hardware flow
// control drives RTS (or DTR) itself and holds output while CTS (or DSR) is
// off. Those lines are the bus here, so these are always cleared.
constexpr tcflag_t kDriverOwnedLines = CRTSCTS
#ifdef CDTRDSR
                                       | CDTRDSR
#endif
#ifdef CCTS_OFLOW
                                       | CCTS_OFLOW
#endif
#ifdef CRTS_IFLOW
                                       | CRTS_IFLOW
#endif
    ;

// How often a write looks whether its bytes have left: a fifth of a
// character time at 19200 baud.
constexpr auto kDrainPoll = std::chrono::microseconds(100);

// Applies 8 data bits, no parity, one stop bit at baudRate, raw input and
// output, reads that return at once (VMIN = VTIME = 0), and no hardware flow
// control (kDriverOwnedLines). Software flow control (IXON, IXOFF, IXANY),
// HUPCL and every other setting stay as found, and so does the speed when
// baudRate is not in kSpeeds.
// The results are not looked at: a driver that refuses keeps its settings.
void ApplyFrame(int fd, std::uint32_t baudRate) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return;
  tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | kDriverOwnedLines);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~(BRKINT | ISTRIP | PARMRK | INLCR | IGNCR | ICRNL);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  for (const Speed& speed : kSpeeds) {
    if (speed.baudRate != baudRate) continue;
    cfsetispeed(&tio, speed.constant);
    cfsetospeed(&tio, speed.constant);
  }
  tcsetattr(fd, TCSANOW, &tio);
}

// Milliseconds left until deadline, at least 0, for poll().
int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until fd is ready for events or deadline passes, retrying after a
// signal. True when poll reported the descriptor (ready, hung up or failed).
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, MsLeft(deadline));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

// One open serial port on a file descriptor.
class PosixSerial final : public SerialDevice {
 public:
  // Takes fd, already open, locked and exclusive.
  PosixSerial(int fd, std::uint32_t timeoutMs)
      : fd_(fd), timeout_(std::chrono::milliseconds(timeoutMs)) {}

  // Releases exclusive use and closes (which drops the flock). The channel
  // has purged already: closing purges nothing more.
  ~PosixSerial() override {
    ioctl(fd_, TIOCNXCL);
    close(fd_);
  }

  // The descriptor has one owner.
  PosixSerial(const PosixSerial&) = delete;
  PosixSerial& operator=(const PosixSerial&) = delete;

  // Discards what was received and not read and what was written and not sent.
  void Purge() override { tcflush(fd_, TCIOFLUSH); }

  // One TIOCMBIS (on) or TIOCMBIC (off) of DTR.
  bool SetDtr(bool on) override { return SetLine(TIOCM_DTR, on); }

  // One TIOCMBIS (on) or TIOCMBIC (off) of RTS.
  bool SetRts(bool on) override { return SetLine(TIOCM_RTS, on); }

  // One TIOCMGET; CTS and DSR as kModemCts | kModemDsr, kModemFailed when
  // it fails (EIO, ENXIO: the adapter was unplugged).
  unsigned ModemStatus() override {
    int lines = 0;
    if (ioctl(fd_, TIOCMGET, &lines) != 0) return kModemFailed;
    return ((lines & TIOCM_CTS) ? kModemCts : 0u) |
           ((lines & TIOCM_DSR) ? kModemDsr : 0u);
  }

  // A byte already waiting at once (one read); else one poll of at most the
  // time-out and one more read. -1 when nothing came.
  int ReadByte() override {
    std::uint8_t byte = 0;
    if (ReadOne(&byte)) return byte;
    if (WaitFor(fd_, POLLIN, Clock::now() + timeout_) && ReadOne(&byte))
      return byte;
    return -1;
  }

  // Writes without blocking, waits for room for the rest, then waits until
  // the bytes have left the driver's output queue, all within the time-out
  // in total. Returns the count that has left: write() returns once bytes
  // are queued, and a purge (a close) right after would discard a command
  // reported written.
  int Write(const std::uint8_t* data, int count) override {
    if (data == nullptr || count <= 0) return 0;
    const auto deadline = Clock::now() + timeout_;
    int written = 0;
    for (;;) {
      const ssize_t n =
          write(fd_, data + written, static_cast<size_t>(count - written));
      if (n > 0) {
        written += static_cast<int>(n);
        if (written == count) return written - Unsent(written, deadline);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        return written;
      }
      if (Clock::now() >= deadline || !WaitFor(fd_, POLLOUT, deadline))
        return written - Unsent(written, deadline);
    }
  }

 private:
  // One TIOCMBIS or TIOCMBIC of the given TIOCM_ line bit.
  bool SetLine(int line, bool on) {
    return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0;
  }

  // Waits until the output queue is empty (TIOCOUTQ) or deadline passes.
  // Returns how many of the last `written` bytes are still queued; 0 when a
  // driver cannot tell.
  int Unsent(int written, Clock::time_point deadline) {
    for (;;) {
      int queued = 0;
      if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return 0;
      if (Clock::now() >= deadline) return std::min(queued, written);
      std::this_thread::sleep_for(kDrainPoll);
    }
  }

  // One read of one byte, repeated only when a signal interrupted it.
  bool ReadOne(std::uint8_t* byte) {
    ssize_t n;
    do n = read(fd_, byte, 1);
    while (n < 0 && errno == EINTR);
    return n == 1;
  }

  int fd_;                   // the open, locked, exclusive device
  Clock::duration timeout_;  // bound of one read wait and of one write
};

}  // namespace

std::unique_ptr<SerialDevice> OpenOsSerial(const char* path,
                                           const SerialSettings& settings) {
  if (path == nullptr) return nullptr;
  int fd;
  do fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  // The flock keeps out every other open that asks for it, this process's
  // own included; TIOCEXCL keeps out every later open by an unprivileged
  // process. Before the lock is ours a failure only closes: the port may be
  // another's, and its settings and buffers are not touched.
  std::unique_ptr<PosixSerial> device;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0)
    device.reset(new (std::nothrow) PosixSerial(fd, settings.timeoutMs));
  if (!device) {
    close(fd);
    return nullptr;
  }
  ioctl(fd, TIOCEXCL);
  ApplyFrame(fd, settings.baudRate);
  tcflush(fd, TCIOFLUSH);
  return device;
}

}  // namespace oru
