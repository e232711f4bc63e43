#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "os/port_check.h"

namespace orutool {
namespace {

// The name of the group that owns path; empty when it cannot be found.
std::string OwningGroup(const std::string& path) {
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) return {};
  group entry = {};
  group* found = nullptr;
  std::vector<char> buffer(16384);
  if (getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return {};
  return found->gr_name;
}

}  // namespace

PortCheck CheckPortDevice(const std::string& device) {
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    switch (error) {
      case ENOENT:
      case ENOTDIR:
        return {PortState::kMissing, error, {}};
      case ENXIO:
      case ENODEV:
      case EIO:
        return {PortState::kNoHardware, error, {}};
      case EACCES:
      case EPERM:
        return {PortState::kDenied, error, OwningGroup(device)};
      case EBUSY:
        return {PortState::kHeld, error, {}};
      default:
        return {PortState::kOtherError, error, {}};
    }
  }
  PortCheck check{PortState::kOpens, 0, {}};
  if (!isatty(fd)) {
    check.state = PortState::kNotTerminal;
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    check = {PortState::kHeld, errno, {}};
  } else {
    flock(fd, LOCK_UN);
  }
  close(fd);
  return check;
}

}  // namespace orutool
