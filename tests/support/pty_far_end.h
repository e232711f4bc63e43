// A pseudo-terminal standing in for a serial port, and a far end on its
// master side that answers the programmer's probe, for tests that drive the
// library through the POSIX serial driver.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace oru::testing {

// The master is the far end of the cable; path names the port.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 &&
        ptsname_r(master, name, sizeof name) == 0)
      path = name;
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master = -1;   // the far end
  std::string path;  // the port's device path; empty when none was made
};

// A thread on the master that records every byte the port sends and echoes
// the probe byte 0x78, as the programmer does.
class EchoingFarEnd {
 public:
  explicit EchoingFarEnd(int master)
      : thread_([this, master](std::stop_token stop) { Run(master, stop); }) {}

  // Stops the thread and returns every byte it received.
  std::vector<std::uint8_t> Stop() {
    thread_.request_stop();
    thread_.join();
    return received_;
  }

 private:
  static constexpr std::uint8_t kProbe = 0x78;

  void Run(int master, std::stop_token stop) {
    while (!stop.stop_requested()) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 10) != 1) continue;
      std::uint8_t byte = 0;
      if (read(master, &byte, 1) != 1) continue;
      received_.push_back(byte);
      if (byte == kProbe && write(master, &byte, 1) != 1) break;
    }
  }

  std::vector<std::uint8_t> received_;  // bytes from the port, in order; read after Stop
  std::jthread thread_;                 // the far end; started last
};

}  // namespace oru::testing
