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
  EXPECT_NE(show.out.find("(all ones): cleared, no byte is write-protected"), std::string::npos)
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
