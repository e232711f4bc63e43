// What orutool reads and writes besides the programmer: its three streams,
// whether they are terminals, and a clock. main() hands in the process's
// own; tests hand in strings and a virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>

namespace orutool {

struct Console {
  std::istream& in;                      // standard input: FILE "-" and the lock confirmation
  std::ostream& out;                     // standard output: data (FILE "-", dump, parts)
  std::ostream& err;                     // standard error: messages and the progress bar
  bool inTerminal = false;               // standard input is a terminal: `protect lock` may ask
  bool errTerminal = false;              // standard error is a terminal: a progress bar is drawn
  std::function<std::uint64_t()> nowUs;  // monotonic microseconds
  bool outTerminal = false;              // standard output is a terminal: no raw binary there
  int errColumns = 80;                   // the width of standard error's terminal
};

}  // namespace orutool
