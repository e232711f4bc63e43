#include "sim/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "sim/file_system.h"

namespace oru::sim {
namespace {

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

ImageLoad LoadImage(const std::string& path, std::vector<std::uint8_t>& image) {
  const int fd = open(path.c_str(), O_RDONLY | PrivateOpenFlags());
  if (fd < 0) return errno == ENOENT ? ImageLoad::kAbsent : ImageLoad::kUnusable;
  struct stat info {};
  std::vector<std::uint8_t> bytes(image.size());
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<std::size_t>(info.st_size) == image.size();
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  close(fd);
  if (!ok) return ImageLoad::kUnusable;
  image = std::move(bytes);
  return ImageLoad::kLoaded;
}

bool SaveImage(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | PrivateOpenFlags(), 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  ok = close(fd) == 0 && ok;
  ok = ok && RenameOver(temporary.c_str(), path.c_str());
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace oru::sim
