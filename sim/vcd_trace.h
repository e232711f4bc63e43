// A Value Change Dump of one-bit signals, as logic analyzers read it.
//
// Times are whole microseconds ($timescale 1 us) counted from the origin
// given to Start. Every change gets a time strictly later than the one
// before it: a change at a time already written is moved 1 us past it.
// Changes are kept in memory and written in large blocks; Flush writes what
// is kept, so the file is complete up to there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace oru::sim {

class VcdTrace {
 public:
  // A trace into path, truncated; nullptr when it cannot be created.
  static std::unique_ptr<VcdTrace> Create(const std::string& path);
  ~VcdTrace();  // flushes and closes the file
  VcdTrace(const VcdTrace&) = delete;
  VcdTrace& operator=(const VcdTrace&) = delete;

  // Declares a one-bit signal, unknown (x) until its first Change. Only
  // before Start. Returns its handle, 0 for the first and counting up.
  int Declare(std::string_view name);

  // Writes the header and the signals' present levels as time 0 = originUs.
  // Before Start, Change only sets a signal's starting level.
  void Start(std::uint64_t originUs);

  // Records signal at level from nowUs on; nothing when it has that level.
  void Change(int signal, bool level, std::uint64_t nowUs);

  // Writes everything kept and flushes the file.
  void Flush();

 private:
  explicit VcdTrace(std::FILE* file) : file_(file) {}

  std::FILE* file_;                 // the open file
  std::vector<std::string> names_;  // signal names, by handle
  std::vector<std::string> codes_;  // VCD identifier codes, by handle
  std::vector<char> levels_;        // '0', '1' or 'x', by handle
  bool started_ = false;            // header written
  std::uint64_t originUs_ = 0;      // clock time of VCD time 0
  std::uint64_t lastTime_ = 0;      // VCD time of the last change written
  std::string pending_;             // text not yet written to the file
};

}  // namespace oru::sim
