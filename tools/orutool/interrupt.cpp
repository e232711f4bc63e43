#include "interrupt.h"

#include <csignal>

namespace orutool {
namespace {

// What the signal handler leaves for the command to find.
struct InterruptFlag {
  volatile std::sig_atomic_t signal = 0;  // the signal that arrived, 0 while none has
};

InterruptFlag flag;  // the one flag of the process

void OnSignal(int signo) { flag.signal = signo; }

}  // namespace

void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);  // the terminal closed: end as on SIGTERM
}

void RequestInterrupt(int signo) { flag.signal = signo; }

void ClearInterrupt() { flag.signal = 0; }

int InterruptSignal() { return flag.signal; }

}  // namespace orutool
