// Ctrl-C: the signal only raises a flag; the command looks at it between
// two units of work, finishes the one under way and powers the programmer
// off before it ends.
#pragma once

namespace orutool {

// Catches SIGINT, SIGTERM and SIGHUP from now on (on Windows: Ctrl-C and
// Ctrl-Break as SIGINT, closing the console as SIGTERM; os_*.cpp). The first one raises
// the flag and gives the signal back its default action, so a second one
// ends the process at once.
void CatchInterrupts();

// Raises the flag as the signal signo would (for the handler, and for tests).
void RequestInterrupt(int signo);

// Lowers the flag (a new command starts).
void ClearInterrupt();

// The signal that raised the flag, or 0.
int InterruptSignal();

}  // namespace orutool
