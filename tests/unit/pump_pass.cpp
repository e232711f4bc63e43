// Pump passes in a process that has not loaded GLib, between two marker
// calls that strace shows (write to descriptor -1), for the test that no
// system call happens in between (pump_syscalls_test.sh).
#include <dlfcn.h>
#include <unistd.h>

#include "platform/system_platform.h"

namespace {

// A system call that does nothing and that strace shows with its text.
void Mark(const char* text, size_t length) {
  if (write(-1, text, length) >= 0) _exit(2);  // descriptor -1 cannot be written
}

}  // namespace

int main() {
  if (dlopen("libglib-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD) != nullptr) return 77;  // not this case
  oru::PumpGlibEvents();  // the first pass binds the symbols it calls
  static constexpr char kBegin[] = "pump passes begin";
  static constexpr char kEnd[] = "pump passes end";
  Mark(kBegin, sizeof kBegin - 1);
  for (int pass = 0; pass < 1000; ++pass) oru::PumpGlibEvents();
  Mark(kEnd, sizeof kEnd - 1);
  return 0;
}
