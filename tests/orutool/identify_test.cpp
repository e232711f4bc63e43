// Which part is in the socket, told with reads that cannot write: identify
// against every part of the table, the check every command makes first,
// and no command that only reads changing a byte of a part named wrongly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orutool_fixture.h"
#include "parts.h"
#include "sim_chip.h"

namespace orutool::testing {
namespace {

// The simulated programmer's name for part: "93c46,org=8" for 93c46x8.
std::string SimName(const PartInfo& part) {
  const std::string name(part.name);
  if (part.bus == Bus::kI2c || part.protect) return name;
  const std::string base = name.substr(0, name.find('x'));
  return part.byteOrg ? base + ",org=8" : base;
}

// The device addresses a part answers with its pins low, as block select
// bits: a part without address pins answers all eight.
int AnsweredBits(const PartInfo& part) { return part.noPins ? 3 : part.blockBits; }

// Parts that differ in nothing identify can see: bus, addressing and
// organisation, and size unless sizeToo is false.
bool Alike(const PartInfo& a, const PartInfo& b, bool sizeToo) {
  return a.bus == b.bus && a.addressBytes == b.addressBytes && AnsweredBits(a) == AnsweredBits(b) &&
         a.addressBits == b.addressBits && a.byteOrg == b.byteOrg && (!sizeToo || a.size == b.size);
}

std::string NamesAlike(const PartInfo& part, bool sizeToo) {
  std::string names;
  for (const PartInfo& other : Parts())
    if (Alike(part, other, sizeToo)) names += (names.empty() ? "" : ", ") + std::string(other.name);
  return names;
}

bool SizesDifferAmongAlike(const PartInfo& part) {
  for (const PartInfo& other : Parts())
    if (Alike(part, other, false) && other.size != part.size) return true;
  return false;
}

std::vector<const PartInfo*> AllParts() {
  std::vector<const PartInfo*> parts;
  for (const PartInfo& part : Parts()) parts.push_back(&part);
  return parts;
}

std::string PartCaseName(const ::testing::TestParamInfo<const PartInfo*>& info) {
  return std::string(info.param->name);
}

// A simulated part holding content, and what it holds, protect register
// included, to compare before and after.
class SimulatedPart : public OrutoolTest {
 protected:
  // Attaches part on port 1 holding content (its size); a 93s part gets a
  // fresh protect register.
  void Attach(const PartInfo& part, const std::vector<std::uint8_t>& content) {
    const std::string image = Path("chip.bin");
    std::string bytes(content.begin(), content.end());
    if (part.protect) bytes += "\xff\xff\xff";
    WriteFile(image, bytes);
    port_.emplace(1, SimName(part) + ",image=" + image);
  }

  oru::sim::Programmer& programmer() { return port_->programmer(); }

  // The memory and, on a 93s part, its protect register.
  std::vector<std::uint8_t> Held() {
    programmer().Update();
    std::vector<std::uint8_t> held = ChipMemory(programmer());
    if (auto* mw = dynamic_cast<oru::sim::Eeprom93xx*>(&programmer().part())) {
      held.push_back(static_cast<std::uint8_t>(mw->protectAddress()));
      held.push_back(static_cast<std::uint8_t>(mw->protectCleared() + 2 * mw->locked()));
    }
    return held;
  }

 private:
  std::optional<oru::testing::SimPort> port_;
};

class Identify : public SimulatedPart, public ::testing::WithParamInterface<const PartInfo*> {};

// Content that does not repeat tells every size apart; parts that differ
// only in what identify cannot see (a protect register) are named together.
TEST_P(Identify, TellsThePartFromItsAddressingAndContent) {
  const PartInfo& part = *GetParam();
  Attach(part, RandomBytes(part.size, 31));
  const std::vector<std::uint8_t> before = Held();

  const ToolResult result = Run({"identify"});

  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.out.find("parts: " + NamesAlike(part, true) + "\n"), std::string::npos)
      << result.out;
  EXPECT_EQ(Held(), before);
}

// A blank part answers, but its content cannot tell sizes apart.
TEST_P(Identify, SaysCannotTellTheSizeOfABlankPart) {
  const PartInfo& part = *GetParam();
  Attach(part, std::vector<std::uint8_t>(part.size, 0xFF));

  const ToolResult result = Run({"identify"});

  EXPECT_EQ(result.code, 0) << result.err;
  const bool silent = SizesDifferAmongAlike(part);
  const std::string names = NamesAlike(part, !silent);
  EXPECT_NE(result.out.find("parts: " + names + (silent ? " (cannot tell" : "\n")),
            std::string::npos)
      << result.out;
}

INSTANTIATE_TEST_SUITE_P(Parts, Identify, ::testing::ValuesIn(AllParts()), PartCaseName);

TEST_F(OrutoolTest, IdentifyFindsAnEmptySocket) {
  for (const char* config : {"none", "24c02,absent=1", "93c46,absent=1"}) {
    oru::testing::SimPort port(1, config);
    const ToolResult result = Run({"identify"});
    EXPECT_EQ(result.code, 1) << config;
    EXPECT_NE(result.err.find("no part answers"), std::string::npos) << config << result.err;
    EXPECT_NE(result.err.find("empty socket"), std::string::npos) << config << result.err;
  }
}

// identify takes -a as the commands do: a part with its pins wired high
// answers only there.
TEST_F(OrutoolTest, IdentifyLooksAtTheAddressPinsGiven) {
  oru::testing::SimPort port(1, "24c02,addr=5");
  PresetI2c(port.programmer(), RandomBytes(256, 33));
  EXPECT_EQ(Run({"identify"}).code, 1) << "pins low: no answer";
  for (const char* pins : {"5", "0xaa"}) {
    const ToolResult result = Run({"identify", "-a", pins});
    EXPECT_EQ(result.code, 0) << pins << ": " << result.err;
    EXPECT_NE(result.out.find("parts: 24c02"), std::string::npos) << pins << ": " << result.out;
  }
}

TEST_F(SimulatedPart, ACommandOnAnotherPartIsRefusedSayingWhichFits) {
  Attach(*FindPart("24c256"), RandomBytes(32768, 32));
  const std::string file = Path("out.bin");

  const ToolResult refused = Run({"read", "-p", "24c64", file});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("the chip in the socket is no 24c64: it takes two memory address "
                             "bytes, answers at device address 0xa0 only; its content repeats "
                             "at 0x8000; it fits -p 24c256. Nothing was written; --force goes "
                             "ahead anyway"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(std::filesystem::exists(file));

  const ToolResult verbose = Run({"read", "-v", "-p", "24c256", file});
  EXPECT_EQ(verbose.code, 0) << verbose.err;
  EXPECT_NE(verbose.err.find("the chip takes two memory address bytes"), std::string::npos)
      << verbose.err;
  EXPECT_NE(verbose.err.find("fits 24c256"), std::string::npos) << verbose.err;

  const ToolResult forced = Run({"read", "--force", "-p", "24c64", file});
  EXPECT_EQ(forced.code, 0) << forced.err;
}

TEST_F(SimulatedPart, MicrowireOrganisationIsCheckedBeforeWriting) {
  Attach(*FindPart("93c66x8"), RandomBytes(512, 33));
  const std::vector<std::uint8_t> before = Held();
  const std::string file = Path("new.bin");
  WriteFile(file, std::string(512, 'x'));

  const ToolResult refused = Run({"write", "-p", "93c66", file});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("is no 93c66x16: it takes 9 address bits"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("it fits -p 93c66x8"), std::string::npos) << refused.err;
  EXPECT_EQ(Held(), before);
}

// A blank part cannot say its size: any part of its kind is taken.
TEST_F(SimulatedPart, ABlankPartIsTakenForAnyOfItsKind) {
  Attach(*FindPart("24c32"), std::vector<std::uint8_t>(4096, 0xFF));
  const ToolResult result = Run({"blank", "-p", "24c512", "--length", "64"});
  EXPECT_EQ(result.code, 0) << result.err;
}

TEST_F(SimulatedPart, AWholeChipReadWarnsWhenTheContentRepeats) {
  std::vector<std::uint8_t> content = RandomBytes(1024, 34);
  content.insert(content.end(), content.begin(), content.end());
  Attach(*FindPart("24c16"), content);
  const ToolResult result = Run({"read", "-p", "24c16", Path("out.bin")});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.err.find("warning: the content repeats every 1024 bytes"), std::string::npos)
      << result.err;
}

// Every command that only reads, with every part name but the chip's own,
// against every part: not one byte changes.
class ReadOnlyCommands : public SimulatedPart,
                         public ::testing::WithParamInterface<const PartInfo*> {};

TEST_P(ReadOnlyCommands, ChangeNothingOnAPartNamedWrongly) {
  const PartInfo& part = *GetParam();
  Attach(part, RandomBytes(part.size, 35));
  const std::vector<std::uint8_t> before = Held();
  const std::string hex = Path("one.hex");
  WriteFile(hex, ":0100000011EE\n:00000001FF\n");

  for (const PartInfo& named : Parts()) {
    if (&named == &part) continue;
    const std::string name(named.name);
    const std::vector<std::vector<std::string>> commands = {
        {"read", "-p", name, Path("out.bin")},
        {"dump", "-p", name},
        {"blank", "-p", name},
        {"verify", "-p", name, hex},
        {"protect", "-p", name, "show"},
        {"dump", "--force", "-p", name, "--length", "32"},
    };
    for (const std::vector<std::string>& args : commands) {
      const ToolResult result = Run(args);
      EXPECT_EQ(Held(), before) << "orutool " << args[0] << " -p " << name << ": " << result.err;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, ReadOnlyCommands, ::testing::ValuesIn(AllParts()), PartCaseName);

}  // namespace
}  // namespace orutool::testing
