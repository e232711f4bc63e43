// The command line: help for every command, usage errors with exit code 2
// before the port is touched, and the progress bar only on a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "orutool_fixture.h"
#include "sim_chip.h"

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
        HelpCase{"identify", {}},
        HelpCase{"protect", {"--part", "ACTION", "ADDRESS", "--yes", "--force"}}),
    [](const auto& info) { return std::string(info.param.command); });

TEST_F(OrutoolTest, TopHelpListsEveryCommandAndTheExitCodes) {
  const ToolResult result = Run({"--help"});
  EXPECT_EQ(result.code, 0);
  for (const char* word :
       {"parts", "read", "write", "verify", "erase", "blank", "dump", "check", "protect",
        "identify", "Exit codes: 0 done; 1", "2 usage or file error; 130"})
    EXPECT_NE(result.out.find(word), std::string::npos) << word;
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
       {"24c01     I2C         128  x8   1 byte",
        "24c16     I2C        2048  x8   1 byte + 3 block bits",
        "24c512    I2C       65536  x8   2 bytes", "93c46x8   Microwire   128  x8   7 bits",
        "93c86x16  Microwire  2048  x16  10 bits", "93s66     Microwire   512  x16  8 bits"})
    EXPECT_NE(result.out.find(row), std::string::npos) << row << " in\n" << result.out;
}

}  // namespace
}  // namespace orutool::testing
