// How whole-chip work fails: the exit codes orutool ends with, and the error
// that carries one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orutool {

// Exit codes, as scripts rely on them.
enum ExitCode : int {
  kExitDone = 0,           // the command did all it was asked
  kExitDevice = 1,         // the programmer or the part failed, or verify found differences
  kExitUsage = 2,          // bad arguments, or a file that cannot be read, written or used
  kExitInterrupted = 130,  // stopped by Ctrl-C (128 + SIGINT); 143 for SIGTERM
};

// The code of a ToolError when the front end's progress asked to stop
// (never orutool's: it stops on Ctrl-C, with the interrupted code).
constexpr int kStoppedByFrontEnd = 3;

// A failure that ends the command: the message is shown as "orutool: <what>"
// and the tool exits with code.
class ToolError : public std::runtime_error {
 public:
  ToolError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;  // the exit code
};

// A comparison that found differences: the chip against a file (verify)
// or against 0xFF (blank). Ends orutool with the device code.
class DiffersError : public ToolError {
 public:
  DiffersError(const std::string& what, std::uint32_t first)
      : ToolError(kExitDevice, what), first_(first) {}
  // The lowest address that differs.
  std::uint32_t first() const { return first_; }

 private:
  std::uint32_t first_;
};

// A malformed file: the reader's complaint, without the file's name.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace orutool
