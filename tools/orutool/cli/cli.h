// The command line: commands and their arguments, parsed with CLI11; the
// options come from the table in options.h.
#pragma once

#include <span>
#include <variant>

#include "cli/request.h"
#include "terminal/console.h"

namespace orutool {

// The request args (without the program name) make, or the exit code when
// parsing already ended the run: 0 after --help, kExitUsage after a usage
// error (its message on console.err).
std::variant<Request, int> ParseCommandLine(std::span<const char* const> args, Console& console);

}  // namespace orutool
