// How whole-chip work fails: the exit codes orutool ends with, and the error
// that carries one.
#pragma once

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

// A failure that ends the command: the message is shown as "orutool: <what>"
// and the tool exits with code.
class ToolError : public std::runtime_error {
 public:
  ToolError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;  // the exit code
};

// A malformed file: the reader's complaint, without the file's name.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace orutool
