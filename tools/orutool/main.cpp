// orutool: whole-chip reads and writes of serial EEPROMs through the
// programmer, on the library's public interface.
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <vector>

#include "console.h"
#include "interrupt.h"
#include "run.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const auto nowUs = [] {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(now).count());
  };
  orutool::Console console{
      std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) == 1, isatty(STDERR_FILENO) == 1, nowUs};
  console.outTerminal = isatty(STDOUT_FILENO) == 1;
  winsize size = {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    console.errColumns = size.ws_col;
  orutool::CatchInterrupts();
  const std::vector<const char*> args(argv + 1, argv + argc);
  return orutool::RunOrutool(args, console);
}
