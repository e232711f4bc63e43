#include "file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "errors.h"

namespace orutool {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw ToolError(kExitUsage, "cannot " + what + " " + path + ": " + std::strerror(error));
}

}  // namespace

std::string ReadInputFile(const std::string& path, Console& console) {
  if (path == "-") {
    std::ostringstream content;
    content << console.in.rdbuf();
    return content.str();
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) Fail("read", path, errno);
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) Fail("read", path, errno);
  return content;
}

void CheckOutputFile(const std::string& path) {
  if (path == "-") return;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (access(folder.c_str(), W_OK | X_OK) != 0) Fail("write", path, errno);
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) Fail("write", path, EISDIR);
  if (access(path.c_str(), W_OK) != 0) Fail("write", path, errno);
}

void WriteOutputFile(const std::string& path, const std::string& content, Console& console) {
  if (path == "-") {
    console.out.write(content.data(), static_cast<std::streamsize>(content.size()));
    console.out.flush();
    return;
  }
  const std::string temporary = path + ".orutool-" + std::to_string(getpid());
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) Fail("write", path, errno);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    file.flush();
    if (!file) {
      const int error = errno;
      std::remove(temporary.c_str());
      Fail("write", path, error);
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::remove(temporary.c_str());
    Fail("write", path, error);
  }
}

}  // namespace orutool
