// A pseudo-terminal standing in for a serial port, the variable that names
// it as a COM port, and a far end on its master side that takes what the
// port sends and answers it, for tests that drive a serial channel through
// the operating system's serial driver.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <latch>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace oru::testing {

// The master is the far end of the cable; path names the port.
struct Pty {
  Pty() {
    // Non-blocking, so that a far end never hangs on a byte purged away
    // between its poll and its read.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master >= 0) fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    char name[128] = {};
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 &&
        ptsname_r(master, name, sizeof name) == 0)
      path = name;
  }
  ~Pty() {
    if (port >= 0) close(port);
    if (master >= 0) close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Opens the test's own descriptor of the port (port), to set and inspect
  // its settings beside the code under test. Returns it; -1 on failure.
  int OpenPort() {
    if (port < 0 && !path.empty())
      port = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return port;
  }

  // Ends the cable: the far end goes away, as when an adapter is unplugged.
  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }

  int master = -1;   // the far end
  int port = -1;     // the test's own descriptor of the port; -1 until OpenPort
  std::string path;  // the port's device path; empty when none was made
};

// Points ORUAPI_COM<number> at path for its lifetime, then restores the
// variable as it was.
class ScopedComPort {
 public:
  ScopedComPort(int number, const std::string& path)
      : variable_("ORUAPI_COM" + std::to_string(number)) {
    if (const char* value = getenv(variable_.c_str())) previous_ = value;
    Point(path);
  }
  ~ScopedComPort() {
    if (previous_) {
      setenv(variable_.c_str(), previous_->c_str(), 1);
    } else {
      unsetenv(variable_.c_str());
    }
  }
  ScopedComPort(const ScopedComPort&) = delete;
  ScopedComPort& operator=(const ScopedComPort&) = delete;

  // Points the port at another path (a new device node, say).
  void Point(const std::string& path) { setenv(variable_.c_str(), path.c_str(), 1); }

 private:
  std::string variable_;                 // ORUAPI_COM<number>
  std::optional<std::string> previous_;  // its value before; nullopt: unset
};

// A thread on the master that takes every byte the port sends, one at a
// time, and answers it: the bytes answer() returns are sent back at once.
// byteTime is how long a byte takes to leave the port before the far end
// has it (0: it is taken as soon as it is there); a serial line at 19200
// baud takes about 520 us a byte.
class FarEnd {
 public:
  using Answer = std::function<std::vector<std::uint8_t>(std::uint8_t received)>;

  FarEnd(int master, Answer answer,
         std::chrono::microseconds byteTime = std::chrono::microseconds(0))
      : answer_(std::move(answer)),
        byteTime_(byteTime),
        thread_([this, master](std::stop_token stop) { Run(master, stop); }) {
    // A thread can start late on a loaded machine: the port's first byte
    // is then already waiting, and its answer may miss the caller's window.
    // The far end is there before the caller goes on.
    running_.wait();
  }

  // How many bytes it has taken so far (from any thread).
  std::size_t Taken() const { return taken_; }

  // Stops the thread and returns every byte it received, in order.
  std::vector<std::uint8_t> Stop() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  void Run(int master, std::stop_token stop) {
    running_.count_down();
    while (!stop.stop_requested()) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 10) != 1) continue;
      if (byteTime_.count() > 0) std::this_thread::sleep_for(byteTime_);
      std::uint8_t byte = 0;
      if (read(master, &byte, 1) != 1) continue;  // purged meanwhile, or hung up
      received_.push_back(byte);
      ++taken_;
      const std::vector<std::uint8_t> reply = answer_(byte);
      if (!reply.empty() &&
          write(master, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size()))
        break;
    }
  }

  Answer answer_;                       // what the far end says to each byte
  std::chrono::microseconds byteTime_;  // the wait before each byte is taken
  std::vector<std::uint8_t> received_;  // bytes from the port, in order; read after Stop
  std::atomic<std::size_t> taken_ = 0;  // received_.size(), readable at any time
  std::latch running_{1};               // opened once the thread runs
  std::jthread thread_;                 // the far end; started last
};

// The programmer's probe as the far end of a pty: echoes 0x78, takes every
// other byte in silence.
class EchoingFarEnd : public FarEnd {
 public:
  static constexpr std::uint8_t kProbe = 0x78;

  explicit EchoingFarEnd(int master,
                         std::chrono::microseconds byteTime = std::chrono::microseconds(0))
      : FarEnd(master, EchoProbe, byteTime) {}

 private:
  static std::vector<std::uint8_t> EchoProbe(std::uint8_t byte) {
    if (byte == kProbe) return {byte};
    return {};
  }
};

}  // namespace oru::testing
