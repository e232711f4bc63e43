// Reading an input file and replacing an output file, "-" being standard
// input or output.
#pragma once

#include <string>

#include "console.h"

namespace orutool {

// The whole content of path, or of standard input for "-". Throws ToolError
// (usage) naming the file and the system's reason.
std::string ReadInputFile(const std::string& path, Console& console);

// Throws ToolError (usage) when path ("-" aside) could not be written: its
// folder is missing or not writable, or it is a folder or read-only. Saves a
// long read from failing at its end.
void CheckOutputFile(const std::string& path);

// Puts content in path: written beside it under a temporary name, then
// renamed over it, so an error or Ctrl-C never leaves half a file. "-" is
// standard output. Throws ToolError (usage) naming the file and the reason.
void WriteOutputFile(const std::string& path, const std::string& content, Console& console);

}  // namespace orutool
