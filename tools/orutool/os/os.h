// What orutool asks of the operating system beyond standard C++: one file
// per system (os_posix.cpp, os_win32.cpp), chosen by the build.
#pragma once

#include <string>

namespace orutool {

// Catches SIGINT, SIGTERM and SIGHUP from now on (on Windows: Ctrl-C and
// Ctrl-Break as SIGINT, closing the console as SIGTERM). The first one raises
// the stop flag (oruchip/interrupt.h) and gives the signal back its default
// action, so a second one ends the process at once.
void CatchInterrupts();

// Standard input and output carry bytes unchanged (no newline translation).
void UseBinaryStandardStreams();

// Whether standard input / standard error is a terminal (a console).
bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();
bool StandardOutputIsTerminal();

// The width of the terminal on standard error in columns; 0 when unknown.
int StandardErrorColumns();

// Sets the environment variable name to value for this process and the
// library it loaded.
void SetEnvironment(const std::string& name, const std::string& value);

// The device of port n when ORUAPI_COM<n> is not set: the library's default.
std::string DefaultPortDevice(int port);

// The file a write to path replaces: path itself, or the end of the chain of
// symlinks it names (a dangling one included). Windows: path itself.
std::string FollowSymlinks(const std::string& path);

// A name beside path for a file that then replaces it, unique to this process.
std::string TemporaryNameBeside(const std::string& path);

// Puts the file from in the place of to in one step, replacing a file that is
// there: a reader sees the old file or the new one, never neither. 0 when
// done, else an errno value.
int RenameOver(const std::string& from, const std::string& to);

// Whether a and b name the same file: where both exist, the same device and
// inode (Windows: volume and file index), whatever the names, "." and ".."
// steps, symlinks or hard links; where neither does, the same path once
// symlinks and the folders are resolved. False when only one exists.
bool SameFile(const std::string& a, const std::string& b);

// Writes content into path, an existing FIFO or device, in place. Waiting
// for a FIFO's reader, or for room in it, ends as soon as an interrupt is
// requested (oruchip/interrupt.h). 0 when done, EINTR when interrupted, else an
// errno value.
int WriteInPlace(const std::string& path, const std::string& content);

// How to find the program that holds device, for a message ("" if unknown).
std::string HolderHint(const std::string& device);

}  // namespace orutool
