// The message pump on Linux: a Qt or GTK host dispatches its window events
// through GLib's main context. The library links neither; it looks for a
// GLib the process has already loaded and runs that context's pending
// events, so the host's window stays responsive during the library's waits.
//
// The look-up walks the loaded objects in memory (dl_iterate_phdr) and makes
// no system call, so a pass in a process without GLib costs nothing but the
// walk; only once GLib is there is it opened, by the exact name it was
// loaded under, which the loader answers from its own list.
#include <dlfcn.h>
#include <link.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/system_platform.h"

namespace oru {
namespace {

using GMainContext = void;
using GetContextFn = GMainContext* (*)();
using IterationFn = int (*)(GMainContext* context, int mayBlock);

// A pass dispatches at most this many events, so a host that keeps posting
// work cannot hold the library in its pump.
constexpr int kMaxDispatchesPerPass = 64;

// GLib's entry points, found in the process; null while GLib is not loaded.
struct GlibEntryPoints {
  GetContextFn threadDefault = nullptr;  // g_main_context_get_thread_default
  GetContextFn globalDefault = nullptr;  // g_main_context_default
  IterationFn iteration = nullptr;       // g_main_context_iteration
};

GlibEntryPoints glib;

// GLib's soname: the file name it is loaded under.
constexpr std::string_view kGlibName = "libglib-2.0.so.0";

// dl_iterate_phdr callback: copies the name GLib's object was loaded under
// into *found (a std::string) and stops the walk.
int MatchGlib(dl_phdr_info* info, size_t, void* found) {
  const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  const std::size_t slash = name.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (file != kGlibName) return 0;
  static_cast<std::string*>(found)->assign(name);
  return 1;
}

bool FindLoadedGlib() {
  if (glib.iteration != nullptr) return true;
  std::string loadedName;  // stays empty, allocating nothing, while GLib is not loaded
  if (dl_iterate_phdr(MatchGlib, &loadedName) == 0) return false;
  void* handle = dlopen(loadedName.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  GlibEntryPoints found;
  found.threadDefault = reinterpret_cast<GetContextFn>(
      dlsym(handle, "g_main_context_get_thread_default"));
  found.globalDefault =
      reinterpret_cast<GetContextFn>(dlsym(handle, "g_main_context_default"));
  found.iteration =
      reinterpret_cast<IterationFn>(dlsym(handle, "g_main_context_iteration"));
  if (found.threadDefault == nullptr || found.globalDefault == nullptr ||
      found.iteration == nullptr) {
    dlclose(handle);
    return false;
  }
  // The reference taken here is kept, so the entry points stay valid.
  glib = found;
  return true;
}

bool OnMainThread() { return syscall(SYS_gettid) == getpid(); }

}  // namespace

void PumpGlibEvents() {
  if (!FindLoadedGlib()) return;
  GMainContext* context = glib.threadDefault();
  if (context == nullptr) {
    if (!OnMainThread()) return;
    context = glib.globalDefault();
  }
  for (int i = 0; i < kMaxDispatchesPerPass; ++i) {
    if (glib.iteration(context, 0) == 0) break;
  }
}

}  // namespace oru
