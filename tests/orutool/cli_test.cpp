// The command line: help for every command, usage errors with exit code 2
// before the port is touched, and the progress bar only on a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "orutool_fixture.h"
#include "sim_chip.h"
#include "terminal/progress.h"

namespace orutool::testing {
namespace {

struct HelpCase {
  const char* command;
  std::vector<const char*> options;  // each must be explained
};

class CommandHelp : public OrutoolTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(CommandHelp, ExplainsTheCommandAndEveryOption) {
  const ToolResult result = Run({GetParam().command, "--help"});
  EXPECT_EQ(result.code, 0);
  EXPECT_NE(result.out.find(std::string("Usage: orutool ") + GetParam().command), std::string::npos)
      << result.out;
  for (const char* option : GetParam().options)
    EXPECT_NE(result.out.find(option), std::string::npos) << option << " in\n" << result.out;
  for (const char* common : {"--port", "--ext-power", "--quiet", "--verbose"})
    EXPECT_NE(result.out.find(common), std::string::npos) << common;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandHelp,
    ::testing::Values(
        HelpCase{"parts", {}},
        HelpCase{"read", {"--part", "FILE", "--format", "--offset", "--length", "--force"}},
        HelpCase{"write", {"--part", "FILE", "--format", "--offset", "--no-verify", "--force"}},
        HelpCase{"verify", {"--part", "FILE", "--format", "--offset", "--force"}},
        HelpCase{"erase", {"--part", "--offset", "--length", "--no-verify", "--force"}},
        HelpCase{"blank", {"--part", "--offset", "--length", "--force"}},
        HelpCase{"dump", {"--part", "--offset", "--length", "--force"}}, HelpCase{"check", {}},
        HelpCase{"identify", {"--address"}},
        HelpCase{"protect", {"--part", "ACTION", "ADDRESS", "--yes", "--force"}}),
    [](const auto& info) { return std::string(info.param.command); });

TEST_F(OrutoolTest, TopHelpListsEveryCommandAndTheExitCodes) {
  const ToolResult result = Run({"--help"});
  EXPECT_EQ(result.code, 0);
  for (const char* word :
       {"parts", "read", "write", "verify", "erase", "blank", "dump", "check", "protect",
        "identify", "Exit codes: 0 done; 1", "2 usage or file error; 130"})
    EXPECT_NE(result.out.find(word), std::string::npos) << word;
  // A summary cut at its first stop keeps what it opened closed.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '('),
            std::count(result.out.begin(), result.out.end(), ')'))
      << result.out;
  std::string words;  // the help with its line breaks and indents as single spaces
  for (const char c : result.out)
    if (!std::isspace(static_cast<unsigned char>(c)) || (!words.empty() && words.back() != ' '))
      words += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
  EXPECT_NE(words.find("(the probe and its status line; the part is not powered), or why not."),
            std::string::npos)
      << result.out;
}

TEST_F(OrutoolTest, UsageErrorsExitWithTwoBeforeThePortIsTouched) {
  oru::testing::SimPort port(1, "24c02");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"read", "x.bin"},
      {"read", "-p", "24c03", "x.bin"},
      {"read", "-p", "24c02"},
      {"read", "-p", "24c02", "--offset", "256", "x.bin"},
      {"read", "-p", "24c02", "--offset", "0x80", "--length", "0x81", "x.bin"},
      {"read", "-p", "24c02", "--length", "ten", "x.bin"},
      {"read", "-p", "24c02", "--format", "elf", "x.bin"},
      {"read", "--port", "0", "-p", "24c02", "x.bin"},
      {"read", "-p", "24c02", Path("no-such-folder/x.bin")},
      {"write", "-p", "24c02", "--offset", "0x100", "x.bin"},
  };
  for (const auto& args : cases) {
    const ToolResult result = Run(args);
    EXPECT_EQ(result.code, 2) << ::testing::PrintToString(args) << ": " << result.err;
    EXPECT_TRUE(result.err.starts_with("orutool: ")) << result.err;
  }
  EXPECT_EQ(port.programmer().observed.counts.opens, 0u);
}

// What CLI11 would say is said in the tool's words: no parser jargon, and
// the way on.
TEST_F(OrutoolTest, UsageErrorsAreInTheToolsOwnWords) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "no command given; 'orutool help' lists the commands"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"read", "x.bin"}, "read needs the part: -p NAME"},
      {{"read", "-p", "24c02"}, "read needs a FILE ('-' for standard output)"},
      {{"write", "-p", "24c02"}, "write needs a FILE ('-' for standard input)"},
      {{"read", "-p", "24c02", "a", "b"}, "read: unexpected argument 'b'"},
      {{"dump", "-p", "24c02", "--bogus"}, "dump has no option --bogus"},
      {{"dump", "-p", "24c02", "--offset"}, "dump: --offset needs a value"},
      {{"dump", "-p", "24c02", "--length", "1", "--length", "2"}, "--length is given more"},
      {{"--port", "0", "check"}, "--port takes a port number from 1 to 255, not '0'"},
      {{"check", "--port", "-1"}, "--port takes a port number from 1 to 255"},
      {{"protect", "-p", "93s46", "frob"}, "protect takes show, set, clear or lock, not 'frob'"},
      {{"protect", "-p", "93s46"}, "protect needs an ACTION"},
      {{"help", "frob"}, "unknown command 'frob'"},
      {{"dump", "-p", "24c02", "-d", "COM0"},
       "-d COM0: COM ports are numbered from COM1 to COM255"},
      {{"check", "-d", "com256"}, "-d com256: COM ports are numbered from COM1"},
      {{"check", "-d", ""}, "-d needs a device: a path (/dev/ttyUSB0) or COMn, not ''"},
      {{"-d", "", "check"}, "-d needs a device"},
      {{"dump", "-p", "93c46x32"}, "unknown part '93c46x32'"},
      {{"dump", "-p", "24c02x16"}, "unknown part '24c02x16'"},
      {{"identify", "-a", "8"}, "-a takes the address pins, 0 to 7"},
  };
  for (const auto& c : cases) {
    const ToolResult result = Run(c.args);
    EXPECT_EQ(result.code, 2) << ::testing::PrintToString(c.args);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    for (const char* jargon :
         {"required", "TEXT", "Run with", "not in range", "1.79769e+308", "The following argument"})
      EXPECT_EQ(result.err.find(jargon), std::string::npos) << jargon << " in " << result.err;
  }
}

TEST_F(OrutoolTest, HelpCommandVersionAndFootersWhereTheyApply) {
  const ToolResult version = Run({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(version.out.starts_with("orutool ")) << version.out;

  const ToolResult read = Run({"help", "read"});
  EXPECT_EQ(read.code, 0);
  EXPECT_NE(read.out.find("Usage: orutool read"), std::string::npos) << read.out;
  EXPECT_NE(read.out.find("Files: raw binary"), std::string::npos) << read.out;
  EXPECT_EQ(read.out.find("Exit codes"), std::string::npos) << "the top footer, in read's help";
  EXPECT_EQ(Run({"read", "--help"}).out, read.out);
  const ToolResult dump = Run({"help", "dump"});
  EXPECT_EQ(dump.out.find("Files:"), std::string::npos) << dump.out;
  const ToolResult top = Run({"help"});
  EXPECT_EQ(top.out, Run({"--help"}).out);
  for (const ToolResult* help : {&read, &dump, &top}) {
    std::istringstream lines(help->out);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 80u) << line;
  }
}

// The bar fits the terminal, leaving its last column free, and shows a rate
// only once the work has run long enough to measure one.
TEST(ProgressLine, FitsTheWidthAndShowsARateOnlyWhenMeasurable) {
  for (const int width : {200, 80, 60, 40, 20, 8, 1}) {
    for (const std::uint64_t elapsed : {std::uint64_t{0}, std::uint64_t{5'000'000}}) {
      const std::string line = ProgressLine("verify", 1000, 32768, elapsed, width);
      EXPECT_LE(line.size(), static_cast<std::size_t>(width - 1)) << width << ": " << line;
    }
  }
  EXPECT_NE(ProgressLine("read", 1000, 32768, 5'000'000, 80).find("B/s"), std::string::npos);
  const std::string quick = ProgressLine("read", 256, 256, 50'000, 80);
  EXPECT_EQ(quick.find("B/s"), std::string::npos) << quick;
  EXPECT_EQ(quick.find("--"), std::string::npos) << quick;
  EXPECT_NE(quick.find("256/256 B 100%"), std::string::npos) << quick;
}

// Raw bytes are not written to a terminal unless asked for; a HEX rendering
// or a pipe is fine.
TEST_F(OrutoolTest, RawBinaryIsNotWrittenToATerminal) {
  oru::testing::SimPort port(1, "24c02");
  stdoutTerminal = true;
  const ToolResult refused = Run({"read", "-p", "24c02", "-"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("standard output is a terminal"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(port.programmer().observed.counts.opens, 0u);
  EXPECT_EQ(Run({"read", "-p", "24c02", "--format", "ihex", "-"}).code, 0);
  const ToolResult forced = Run({"read", "-p", "24c02", "--force", "-"});
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(forced.out.size(), 256u);
}

// The dump's bar is erased before the dump, not left above it.
TEST_F(OrutoolTest, DumpClearsItsProgressBar) {
  oru::testing::SimPort port(1, "24c02");
  const ToolResult result = Run({"dump", "-p", "24c02"}, "", true);
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(result.err.ends_with("\r\x1b[K")) << ::testing::PrintToString(result.err);
}

struct ProgressCase {
  const char* name;
  bool terminal;
  bool quiet;
  bool bar;      // a bar is drawn
  bool summary;  // the summary line is shown
};

class ProgressBar : public OrutoolTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressBar, IsDrawnOnlyOnATerminalAndNotWhenQuiet) {
  oru::testing::SimPort port(1, "24c02");
  std::vector<std::string> args = {"read", "-p", "24c02", Path("x.bin")};
  if (GetParam().quiet) args.push_back("-q");
  const ToolResult result = Run(args, "", GetParam().terminal);
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err.find('\r') != std::string::npos, GetParam().bar) << result.err;
  EXPECT_EQ(result.err.find("256/256 B 100%") != std::string::npos, GetParam().bar) << result.err;
  EXPECT_EQ(result.err.find("read 256 bytes") != std::string::npos, GetParam().summary)
      << result.err;
  if (GetParam().quiet) {
    EXPECT_EQ(result.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, ProgressBar,
                         ::testing::Values(ProgressCase{"Terminal", true, false, true, true},
                                           ProgressCase{"Piped", false, false, false, true},
                                           ProgressCase{"QuietTerminal", true, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ExtPowerCase {
  const char* name;
  const char* config;  // the simulated part
  const char* part;    // orutool's -p
};

class ExternalPower : public OrutoolTest, public ::testing::WithParamInterface<ExtPowerCase> {};

// With --ext-power the programmer is not asked to power the part: no mode
// command (0x61 'a') goes out, on either bus.
TEST_P(ExternalPower, SendsNoPowerOnCommand) {
  oru::testing::SimPort port(1, GetParam().config);
  for (const bool external : {false, true}) {
    port.programmer().observed = {};
    std::vector<std::string> args = {"dump", "-p", GetParam().part, "--length", "2"};
    if (external) args.push_back("--ext-power");
    const ToolResult result = Run(args);
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<std::uint8_t> bytes = port.programmer().observed.Bytes();
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0x61) > 0, !external)
        << (external ? "with" : "without") << " --ext-power";
  }
}

INSTANTIATE_TEST_SUITE_P(Buses, ExternalPower,
                         ::testing::Values(ExtPowerCase{"I2c", "24c02", "24c02"},
                                           ExtPowerCase{"Microwire", "93c46", "93c46"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrutoolTest, DumpShowsHexAndTextWithRepeatsSqueezed) {
  oru::testing::SimPort port(1, "24c02");
  std::vector<std::uint8_t> memory(256, 0xFF);
  const std::string hello = "Hello, EEPROM!\n";
  std::copy(hello.begin(), hello.end(), memory.begin());
  PresetI2c(port.programmer(), memory);
  const ToolResult result = Run({"dump", "-p", "24c02"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out,
            "00000000  48 65 6c 6c 6f 2c 20 45  45 50 52 4f 4d 21 0a ff  |Hello, EEPROM!..|\n"
            "00000010  ff ff ff ff ff ff ff ff  ff ff ff ff ff ff ff ff  |................|\n"
            "*\n"
            "00000100\n");
}

TEST_F(OrutoolTest, PartsListsEveryFamilyWithItsShape) {
  const ToolResult result = Run({"parts"});
  ASSERT_EQ(result.code, 0);
  for (const char* row :
       {"24c01     I2C          128  x8   1 byte",
        "24c16     I2C         2048  x8   1 byte + 3 block bits",
        "24c512    I2C        65536  x8   2 bytes",
        "24m02     I2C       262144  x8   2 bytes + 2 block bits",
        "93c46x8   Microwire    128  x8   7 bits", "93c86x16  Microwire   2048  x16  10 bits",
        "93s66     Microwire    512  x16  8 bits", "93c06     Microwire     32  x16  6 bits"})
    EXPECT_NE(result.out.find(row), std::string::npos) << row << " in\n" << result.out;
}

}  // namespace
}  // namespace orutool::testing
