// The commands: each does its work and returns the exit code, or throws
// ToolError.
#pragma once

#include "context.h"

namespace orutool {

int RunParts(const Context& context);    // commands_info.cpp
int RunCheck(const Context& context);    // commands_info.cpp
int RunRead(const Context& context);     // commands_read.cpp
int RunDump(const Context& context);     // commands_read.cpp
int RunBlank(const Context& context);    // commands_read.cpp
int RunWrite(const Context& context);    // commands_write.cpp
int RunErase(const Context& context);    // commands_write.cpp
int RunVerify(const Context& context);   // commands_write.cpp
int RunProtect(const Context& context);  // commands_protect.cpp

// commands_identify.cpp: which part is in the socket, and the same check
// before every command that names a part.
int RunIdentify(const Context& context);
// Identifies the part in chip's socket (powered on as chip's part) and
// throws ToolError (device) saying what was found and which parts fit when
// chip's part is not one of them. Leaves the library set up for chip's part.
void CheckIdentity(const Context& context, Chip& chip);

}  // namespace orutool
