// The two file calls of the simulated programmer whose form differs between
// operating systems (file_system_posix.cpp, file_system_win32.cpp).
#pragma once

namespace oru::sim {

// Flags added to every open(): binary (no newline translation) and not
// inherited by programs the host starts.
int PrivateOpenFlags();

// Moves the file from over to, replacing a file that exists there in one
// step: a reader sees the old file or the new one, never neither. True when
// done.
bool RenameOver(const char* from, const char* to);

}  // namespace oru::sim
