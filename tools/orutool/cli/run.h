// orutool as a function: what main() calls, and what the tests call with
// their own console.
#pragma once

#include <span>

#include "terminal/console.h"

namespace orutool {

// Parses args (without the program name), runs the command and reports on
// console. Returns the exit code (errors.h). Ctrl-C is looked for between
// units of work (oruchip/interrupt.h); the flag is lowered first.
int RunOrutool(std::span<const char* const> args, Console& console);

}  // namespace orutool
