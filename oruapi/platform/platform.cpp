#include "platform/platform.h"

#include "platform/system_platform.h"

namespace oru {

namespace {
// The platform in use; nullptr means the system's own.
Platform* installed = nullptr;
}  // namespace

Platform& CurrentPlatform() {
  return installed != nullptr ? *installed : SystemPlatform();
}

Platform* InstallPlatform(Platform* p) {
  Platform* previous = installed;
  installed = p;
  return previous;
}

}  // namespace oru
