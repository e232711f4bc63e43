// The protect register of a 93s part through orutool: shown, set, cleared,
// and locked only once confirmed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "orutool_fixture.h"
#include "sim_chip.h"

namespace orutool::testing {
namespace {

oru::sim::Eeprom93xx& PartOf(oru::testing::SimPort& port) {
  return dynamic_cast<oru::sim::Eeprom93xx&>(port.programmer().part());
}

// A 93s46 image: memory (erased unless given), then the register (a word
// address) and its flags.
std::string Image93s46(std::uint16_t registerWord, bool cleared,
                       std::string memory = std::string(128, '\xff')) {
  memory.push_back(static_cast<char>(registerWord & 0xFF));
  memory.push_back(static_cast<char>(registerWord >> 8));
  memory.push_back(static_cast<char>(cleared ? 0xFF : 0xFE));  // not locked
  return memory;
}

// A fresh 93s46 reads its cleared register as all ones, as an erased 93c46
// reads its word 0: show cannot tell them apart, but set can (its reading
// after the set tells), and from then on the register reads apart.
TEST_F(OrutoolTest, ProtectSetShowAndClearReachTheRegister) {
  oru::testing::SimPort port(1, "93s46");
  ToolResult show = Run({"protect", "-p", "93s46", "show"});
  EXPECT_EQ(show.code, 1) << show.err;
  EXPECT_NE(show.err.find("cannot be told; it is taken for a 93c06 or 93c46x16"), std::string::npos)
      << show.err;
  EXPECT_NE(show.err.find("(all ones): the register is cleared and nothing is write-protected"),
            std::string::npos)
      << show.err;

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
  // A register that is set reads apart from word 0: the part surely has one.
  const std::string image = Path("93s46.bin");
  WriteFile(image, Image93s46(0x20, false));
  oru::testing::SimPort port(1, "93s46,image=" + image);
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

// A 93c part takes the register instructions for its own: the register
// read for a READ of word 0, PRCLEAR for an ERASE of the last word. Every
// register command on one is refused, and nothing on it changes.
struct NoRegisterCase {
  const char* name;
  std::vector<std::string> args;  // after "protect -p 93s46"
  bool erased;                    // the 93c46 is erased (else random content)
  const char* says;               // in the message
};

class ProtectWithoutRegister : public OrutoolTest,
                               public ::testing::WithParamInterface<NoRegisterCase> {};

TEST_P(ProtectWithoutRegister, RefusesAndChangesNothing) {
  const NoRegisterCase& c = GetParam();
  const std::vector<std::uint8_t> memory =
      c.erased ? std::vector<std::uint8_t>(128, 0xFF) : RandomBytes(128, 7);
  const std::string image = Path("93c46.bin");
  WriteFile(image, std::string(memory.begin(), memory.end()));
  oru::testing::SimPort port(1, "93c46,image=" + image);
  std::vector<std::string> args = {"protect", "-p", "93s46"};
  args.insert(args.end(), c.args.begin(), c.args.end());

  const ToolResult result = Run(args);
  EXPECT_EQ(result.code, 1) << result.err;
  EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ChipMemory(port.programmer()), memory);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ProtectWithoutRegister,
    ::testing::Values(
        NoRegisterCase{"ShowErased", {"show"}, true, "taken for a 93c06 or 93c46x16"},
        NoRegisterCase{"ShowContent", {"show"}, false, "taken for a 93c06 or 93c46x16"},
        // Harmless to try on an erased last word; the reading shows it did not take.
        NoRegisterCase{"SetErased", {"set", "0x40"}, true, "did not take the set"},
        NoRegisterCase{"SetContent", {"set", "0x40"}, false, "would erase the last word"},
        NoRegisterCase{"ClearErased", {"clear"}, true, "would read cleared already"},
        NoRegisterCase{"ClearContent", {"clear"}, false, "would erase the last word"},
        NoRegisterCase{"LockErased", {"lock", "--yes"}, true, "not locked, nothing was sent"},
        NoRegisterCase{"LockContent", {"lock", "--yes"}, false, "not locked, nothing was sent"},
        NoRegisterCase{
            "LockForced", {"lock", "--yes", "--force"}, true, "not locked, nothing was sent"}),
    [](const auto& info) { return std::string(info.param.name); });

// Memory that reads apart from the register shows a register is there,
// cleared or not, and lock goes ahead on it.
TEST_F(OrutoolTest, ARegisterThatReadsApartFromWordZeroIsTrusted) {
  const std::vector<std::uint8_t> memory = RandomBytes(128, 8);
  const std::string image = Path("93s46.bin");
  WriteFile(image, Image93s46(0x3F, true, std::string(memory.begin(), memory.end())));
  oru::testing::SimPort port(1, "93s46,image=" + image);
  const ToolResult show = Run({"protect", "-p", "93s46", "show"});
  EXPECT_EQ(show.code, 0) << show.err;
  EXPECT_NE(show.out.find("(all ones): the register is cleared"), std::string::npos) << show.out;
  const ToolResult lock = Run({"protect", "-p", "93s46", "lock", "--yes"});
  EXPECT_EQ(lock.code, 0) << lock.err;
  EXPECT_TRUE(PartOf(port).locked());
}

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
