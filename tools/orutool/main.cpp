// orutool: whole-chip reads and writes of serial EEPROMs through the
// programmer, on the library's public interface.
#include <chrono>
#include <iostream>
#include <vector>

#include "cli/run.h"
#include "oruchip/interrupt.h"
#include "os/os.h"
#include "terminal/console.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const auto nowUs = [] {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(now).count());
  };
  orutool::UseBinaryStandardStreams();
  orutool::Console console{std::cin,
                           std::cout,
                           std::cerr,
                           orutool::StandardInputIsTerminal(),
                           orutool::StandardErrorIsTerminal(),
                           nowUs};
  console.outTerminal = orutool::StandardOutputIsTerminal();
  if (const int columns = orutool::StandardErrorColumns(); columns > 0)
    console.errColumns = columns;
  orutool::CatchInterrupts();
  const std::vector<const char*> args(argv + 1, argv + argc);
  return orutool::RunOrutool(args, console);
}
