// The protect register of a 93s part through orutool: shown, set, cleared,
// and locked only once confirmed.
#include <gtest/gtest.h>

#include <string>

#include "orutool_fixture.h"
#include "sim_chip.h"

namespace orutool::testing {
namespace {

oru::sim::Eeprom93xx& PartOf(oru::testing::SimPort& port) {
  return dynamic_cast<oru::sim::Eeprom93xx&>(port.programmer().part());
}

TEST_F(OrutoolTest, ProtectSetShowAndClearReachTheRegister) {
  oru::testing::SimPort port(1, "93s46");
  ToolResult show = Run({"protect", "-p", "93s46", "show"});
  ASSERT_EQ(show.code, 0) << show.err;
  EXPECT_NE(show.out.find("(all ones): the register is cleared and nothing is write-protected"),
            std::string::npos)
      << show.out;

  ASSERT_EQ(Run({"protect", "-p", "93s46", "set", "0x40"}).code, 0);
  EXPECT_FALSE(PartOf(port).protectCleared());
  EXPECT_EQ(PartOf(port).protectAddress(), 0x20);  // the word address
  show = Run({"protect", "-p", "93s46", "show"});
  EXPECT_EQ(show.out,
            "protect register of the 93s46: 0x0040: bytes 0x0040..0x007f are write-protected\n");

  ASSERT_EQ(Run({"protect", "-p", "93s46", "clear"}).code, 0);
  EXPECT_TRUE(PartOf(port).protectCleared());
}

// A locked register cannot change: clear fails as set does, instead of
// reporting a register it did not clear.
TEST_F(OrutoolTest, ClearOnALockedRegisterFails) {
  oru::testing::SimPort port(1, "93s46");
  ASSERT_EQ(Run({"protect", "-p", "93s46", "set", "0x40"}).code, 0);
  ASSERT_EQ(Run({"protect", "-p", "93s46", "lock", "--yes"}).code, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"protect", "-p", "93s46", "clear"},
        std::vector<std::string>{"protect", "-p", "93s46", "set", "0x20"}}) {
    const ToolResult result = Run(args);
    EXPECT_EQ(result.code, 1) << args[3];
    EXPECT_NE(result.err.find("is it locked?"), std::string::npos) << result.err;
  }
  EXPECT_FALSE(PartOf(port).protectCleared());
}

// A write that reaches the protected range is refused before any unit is
// written, naming the range; one below it goes through.
TEST_F(OrutoolTest, WriteIntoTheProtectedRangeSaysWhichRangeIsProtected) {
  oru::testing::SimPort port(1, "93s46");
  ASSERT_EQ(Run({"protect", "-p", "93s46", "set", "0x40"}).code, 0);
  const std::string file = Path("data.bin");
  WriteFile(file, std::string(0x42, 'x'));
  ToolResult result = Run({"write", "-p", "93s46", file});
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("bytes 0x0040..0x007f of the 93s46 are write-protected"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(PartOf(port).memory()[0], 0xFF) << "nothing may be written";

  WriteFile(file, std::string(0x40, 'x'));
  result = Run({"write", "-p", "93s46", file});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(PartOf(port).memory()[0x3F], 'x');
}

struct LockCase {
  const char* name;
  std::vector<std::string> args;  // after "protect -p 93s46 lock"
  const char* input;              // what the user types
  bool terminal;                  // standard input is a terminal
  int code;
  bool locked;
};

class ProtectLock : public OrutoolTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(ProtectLock, LocksOnlyOnceConfirmed) {
  oru::testing::SimPort port(1, "93s46");
  std::vector<std::string> args = {"protect", "-p", "93s46", "lock"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const ToolResult result = Run(args, GetParam().input, GetParam().terminal);
  EXPECT_EQ(result.code, GetParam().code) << result.err;
  EXPECT_EQ(PartOf(port).locked(), GetParam().locked);
  if (!GetParam().locked) {
    EXPECT_EQ(port.programmer().observed.counts.opens, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ProtectLock,
                         ::testing::Values(LockCase{"YesOption", {"--yes"}, "", false, 0, true},
                                           LockCase{"TypedYes", {}, "yes\n", true, 0, true},
                                           LockCase{"TypedNo", {}, "no\n", true, 2, false},
                                           LockCase{
                                               "NoTerminalToAsk", {}, "yes\n", false, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrutoolTest, ProtectRefusesPartsWithoutARegisterAndBadAddresses) {
  oru::testing::SimPort port(1, "93s46");
  const std::vector<std::vector<std::string>> refused = {
      {"protect", "-p", "93c46", "show"},          {"protect", "-p", "93s46", "set", "0x41"},
      {"protect", "-p", "93s46", "set", "0x80"},   {"protect", "-p", "93s46", "set"},
      {"protect", "-p", "93s46", "clear", "0x40"},
  };
  for (const auto& args : refused) {
    const ToolResult result = Run(args);
    EXPECT_EQ(result.code, 2) << args.back() << ": " << result.err;
  }
  EXPECT_EQ(port.programmer().observed.counts.opens, 0u);
}

}  // namespace
}  // namespace orutool::testing
