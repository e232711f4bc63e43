#include <fcntl.h>
#include <windows.h>

#include "sim/file_system.h"

namespace oru::sim {

int PrivateOpenFlags() { return O_BINARY | O_NOINHERIT; }

// rename() refuses an existing target on Windows; MoveFileEx replaces it.
bool RenameOver(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace oru::sim
