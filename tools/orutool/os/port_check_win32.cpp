#include <windows.h>

#include <cerrno>

#include "os/port_check.h"

namespace orutool {

// Opens device as the library does (read-write, no sharing, existing only)
// and closes it again at once. Windows keeps a COM port to one handle, so a
// port that another program has open answers "access denied".
PortCheck CheckPortDevice(const std::string& device) {
  const HANDLE handle = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
        return {PortState::kMissing, ENOENT, {}};
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION:
        return {PortState::kHeld, EBUSY, {}};
      case ERROR_DEVICE_NOT_CONNECTED:
      case ERROR_GEN_FAILURE:
      case ERROR_NOT_READY:
        return {PortState::kNoHardware, EIO, {}};
      default:
        return {PortState::kOtherError, EIO, {}};
    }
  }
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  const bool serial = GetCommState(handle, &dcb) != 0;
  CloseHandle(handle);
  return {serial ? PortState::kOpens : PortState::kNotTerminal, 0, {}};
}

}  // namespace orutool
