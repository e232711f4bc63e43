#include "posix_env.h"

#include <cstdlib>

// _putenv_s changes the C runtime's copy and the process's environment
// (which the library reads) together; an empty value removes the variable.
extern "C" int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

extern "C" int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }
