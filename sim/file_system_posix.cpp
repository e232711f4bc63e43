#include <fcntl.h>

#include <cstdio>

#include "sim/file_system.h"

namespace oru::sim {

int PrivateOpenFlags() { return O_CLOEXEC; }

bool RenameOver(const char* from, const char* to) { return std::rename(from, to) == 0; }

}  // namespace oru::sim
