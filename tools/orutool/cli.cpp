#include "cli.h"

#include <CLI/CLI.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "errors.h"
#include "text.h"

namespace orutool {
namespace {

constexpr const char* kDescription =
    "orutool reads, writes and verifies whole serial EEPROMs (24xx on I2C, 93xx on "
    "Microwire) through the programmer on a serial port.";

constexpr const char* kFooter =
    R"(Files: raw binary, Intel HEX (.hex .ihx) or Motorola S-record (.srec .s19
  .s28 .s37 .mot), by extension or --format. A HEX or S-record file may cover
  part of the chip. "-" is standard input or output (raw unless --format).
Ports: port N is the device ORUAPI_COM<N> names (ORUAPI_COM1=/dev/ttyUSB0),
  else /dev/ttyS<N-1>; ORUAPI_COM<N>=sim:<part>[,key=value...] is the
  simulated programmer. Serial ports are usually granted to the group dialout.
Exit codes: 0 done; 1 the programmer or the part failed, verify found
  differences or blank found data; 2 usage or file error; 130 interrupted by
  Ctrl-C (143 by SIGTERM): the unit under way finishes and the part is
  powered off first.
Run 'orutool COMMAND --help' for a command's options, 'orutool parts' for the
  part names.)";

// The raw text of the options that take numbers and names, checked after
// CLI11 has parsed.
struct RawOptions {
  std::string part;       // -p
  std::string format;     // --format
  std::string offset;     // --offset
  std::string length;     // --length
  std::string action;     // protect ACTION
  std::string address;    // protect ADDRESS
  bool noVerify = false;  // --no-verify
};

[[noreturn]] void Usage(const std::string& what) { throw ToolError(kExitUsage, what); }

std::uint32_t Number(const std::string& text, const char* option) {
  const std::optional<std::uint64_t> value = ParseNumber(text);
  if (!value || *value > 0xFFFFFFFFull)
    Usage(std::string(option) + " takes a number, decimal or 0x hex, not '" + text + "'");
  return static_cast<std::uint32_t>(*value);
}

// The options every command takes.
void AddCommon(CLI::App& app, Request& request) {
  const char* group = "Common options";
  app.add_option("--port", request.link.port,
                 "COM port number N: the device ORUAPI_COM<N> names, else /dev/ttyS<N-1> "
                 "(default 1)")
      ->check(CLI::PositiveNumber)
      ->group(group);
  app.add_flag("--ext-power", request.link.externalPower,
               "the board supplies the part: the programmer sends no power-on steps")
      ->group(group);
  app.add_flag("-q,--quiet", request.quiet, "errors only: no summary, no progress bar")
      ->group(group);
  app.add_flag("-v,--verbose", request.verbose, "tell each step (power, pages read and written)")
      ->group(group);
}

void AddPart(CLI::App& command, RawOptions& raw) {
  command.add_option("-p,--part", raw.part, "the part in the socket (see 'orutool parts')")
      ->required();
}

// --force where it only skips the identify check.
void AddForce(CLI::App& command, Request& request) {
  command.add_flag("--force", request.force,
                   "go ahead even when the chip does not look like the part named");
}

void AddRange(CLI::App& command, RawOptions& raw, const char* what) {
  command.add_option("--offset", raw.offset,
                     std::string("first byte ") + what + ", decimal or 0x hex (default 0)");
  command.add_option("--length", raw.length,
                     std::string("bytes ") + what + " (default: to the end of the part)");
}

void AddFormat(CLI::App& command, RawOptions& raw) {
  command.add_option("--format", raw.format,
                     "raw, ihex or srec (default: by FILE's extension; raw for '-')");
}

// Checks the raw options against the command and puts them into request.
void Complete(const RawOptions& raw, Request& request) {
  if (!raw.part.empty()) {
    request.part = FindPart(raw.part);
    if (request.part == nullptr)
      Usage("unknown part '" + raw.part + "'; 'orutool parts' lists the parts");
  }
  if (!raw.format.empty()) {
    request.format = FormatNamed(raw.format);
    if (!request.format) Usage("unknown format '" + raw.format + "': use raw, ihex or srec");
  }
  if (!raw.offset.empty()) request.offset = Number(raw.offset, "--offset");
  if (!raw.length.empty()) request.length = Number(raw.length, "--length");
  request.verifyAfterWrite = !raw.noVerify;
  if (request.part != nullptr && request.offset && *request.offset >= request.part->size) {
    Usage("--offset " + Hex(*request.offset) + " is past the end of the " +
          std::string(request.part->name) + " (" + std::to_string(request.part->size) + " bytes)");
  }
  if (request.part != nullptr && request.length) {
    const std::uint64_t end = std::uint64_t{request.offset.value_or(0)} + *request.length;
    if (*request.length == 0) Usage("--length must be at least 1");
    if (end > request.part->size) {
      Usage("--offset and --length reach " + Hex(end - 1) + ", past the end of the " +
            std::string(request.part->name) + " (" + std::to_string(request.part->size) +
            " bytes)");
    }
  }
  if (request.command != Command::kProtect) return;
  if (raw.action == "show") request.protect = ProtectAction::kShow;
  if (raw.action == "set") request.protect = ProtectAction::kSet;
  if (raw.action == "clear") request.protect = ProtectAction::kClear;
  if (raw.action == "lock") request.protect = ProtectAction::kLock;
  if (request.protect == ProtectAction::kSet) {
    if (raw.address.empty()) Usage("protect set needs an ADDRESS");
    request.protectAddress = Number(raw.address, "ADDRESS");
  } else if (!raw.address.empty()) {
    Usage("protect " + raw.action + " takes no ADDRESS");
  }
}

}  // namespace

std::variant<Request, int> ParseCommandLine(std::span<const char* const> args, Console& console) {
  Request request;
  RawOptions raw;
  CLI::App app(kDescription, "orutool");
  app.footer(kFooter);
  app.require_subcommand(1);
  app.set_help_all_flag("--help-all", "print the help of every command");
  AddCommon(app, request);

  struct CommandEntry {
    CLI::App* app;    // the subcommand
    Command command;  // what it asks for
  };
  std::vector<CommandEntry> commands;
  const auto add = [&](const char* name, const char* description, Command command) {
    CLI::App* sub = app.add_subcommand(name, description);
    AddCommon(*sub, request);
    commands.push_back({sub, command});
    return sub;
  };

  add("parts",
      "List the parts orutool knows: size, addressing, write page and write-cycle time as the "
      "common datasheets give them.",
      Command::kParts);

  CLI::App* read = add("read",
                       "Read the chip (or --offset/--length of it) into FILE. The file is "
                       "replaced only once the whole read has succeeded.",
                       Command::kRead);
  AddPart(*read, raw);
  read->add_option("FILE", request.file, "file to write, '-' for standard output")->required();
  AddFormat(*read, raw);
  AddRange(*read, raw, "to read");
  AddForce(*read, request);
  read->footer("Example: orutool read -p 24c02 backup.hex");

  CLI::App* write = add("write",
                        "Write FILE to the chip: read the chip first, write only the pages "
                        "(I2C) or units (Microwire) that differ, then verify. A file larger "
                        "than the part is refused before anything is written.",
                        Command::kWrite);
  AddPart(*write, raw);
  write->add_option("FILE", request.file, "file to write to the chip, '-' for standard input")
      ->required();
  AddFormat(*write, raw);
  write->add_option("--offset", raw.offset,
                    "move the file's bytes up by this many addresses (a raw file then starts "
                    "there), decimal or 0x hex");
  write->add_flag("--no-verify", raw.noVerify, "do not read the chip back after writing");
  write->add_flag("--force", request.force,
                  "write every page or unit the file touches, even where the chip already "
                  "holds the file's bytes, and even when the chip does not look like the part "
                  "named");
  write->footer("Example: orutool write -p 93c46 settings.bin");

  CLI::App* verify = add("verify",
                         "Compare the chip with FILE; print each mismatch (address, expected, "
                         "found: the first 16 and a count) and exit 1 when any differs. Only the "
                         "addresses the file gives are compared.",
                         Command::kVerify);
  AddPart(*verify, raw);
  verify->add_option("FILE", request.file, "file to compare with, '-' for standard input")
      ->required();
  AddFormat(*verify, raw);
  verify->add_option("--offset", raw.offset,
                     "move the file's bytes up by this many addresses, decimal or 0x hex");
  AddForce(*verify, request);

  CLI::App* erase = add("erase",
                        "Fill the chip (or --offset/--length of it) with 0xFF, writing only the "
                        "pages or units that are not blank yet, then verify.",
                        Command::kErase);
  AddPart(*erase, raw);
  AddRange(*erase, raw, "to erase");
  erase->add_flag("--no-verify", raw.noVerify, "do not read the chip back after erasing");
  erase->add_flag("--force", request.force,
                  "write 0xFF everywhere, blank or not, even when the chip does not look like "
                  "the part named");

  CLI::App* blank = add("blank",
                        "Check that the chip (or --offset/--length of it) holds 0xFF "
                        "throughout; exit 1 and list the first bytes that do not.",
                        Command::kBlank);
  AddPart(*blank, raw);
  AddRange(*blank, raw, "to check");
  AddForce(*blank, request);

  CLI::App* dump = add("dump",
                       "Show the chip (or --offset/--length of it) as hex and text, 16 bytes a "
                       "line, as 'hexdump -C' does (repeated lines as '*').",
                       Command::kDump);
  AddPart(*dump, raw);
  AddRange(*dump, raw, "to show");
  AddForce(*dump, request);

  add("identify",
      "Tell which part is in the socket, with reads that cannot change it: its addressing, "
      "organisation and (where its content shows it) size, and the part names that fit. "
      "Every command that names a part makes the same check first.",
      Command::kIdentify);

  add("check",
      "Tell whether a programmer answers on the port (the probe only; the part is not "
      "powered), or why not.",
      Command::kCheck);

  CLI::App* protect = add("protect",
                          "The protect register of a 93s part: show it, set it to ADDRESS (the "
                          "memory from there to the end is write-protected), clear it, or lock "
                          "it for good (asks for confirmation unless --yes: it cannot be undone).",
                          Command::kProtect);
  AddPart(*protect, raw);
  protect->add_option("ACTION", raw.action, "show, set, clear or lock")
      ->required()
      ->check(CLI::IsMember({"show", "set", "clear", "lock"}));
  protect->add_option("ADDRESS", raw.address, "for set: an even byte address, decimal or 0x hex");
  protect->add_flag("--yes", request.yes, "lock without asking");
  AddForce(*protect, request);
  protect->footer("Example: orutool protect -p 93s46 set 0x40");

  std::vector<const char*> argv = {"orutool"};
  argv.insert(argv.end(), args.begin(), args.end());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
    for (const CommandEntry& entry : commands)
      if (entry.app->parsed()) request.command = entry.command;
    Complete(raw, request);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) {
      app.exit(error, console.out, console.err);
      return kExitDone;
    }
    console.err << "orutool: " << error.what()
                << "\nRun 'orutool --help' or 'orutool COMMAND --help' for the options.\n";
    return kExitUsage;
  } catch (const ToolError& error) {
    console.err << "orutool: " << error.what() << "\n";
    return error.code();
  }
  return request;
}

}  // namespace orutool
