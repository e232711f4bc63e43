// The check before every command against the chip in the socket: it reads
// nothing with two address bytes until reads with one have shown that the
// part takes two, it refuses only on what the bus shows, and a command
// makes no write cycle but those of the pages whose content changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "simulated_part.h"

namespace orutool::testing {
namespace {

std::string AsText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class EveryI2cPart : public SimulatedPart, public ::testing::WithParamInterface<const PartInfo*> {};

// A part that never ends a write cycle (busy=0) answers nothing after one:
// every command that only reads must get through, and start none.
TEST_P(EveryI2cPart, CommandsThatOnlyReadStartNoWriteCycle) {
  const PartInfo& part = *GetParam();
  const std::vector<std::uint8_t> content = RandomBytes(part.size, 41);
  Attach(part, content, ",busy=0");
  const std::string name(part.name);
  const std::string same = Path("same.bin");
  WriteFile(same, AsText(content));

  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const std::vector<Case> cases = {
      {{"identify"}, 0},
      {{"read", "-p", name, Path("out.bin")}, 0},
      {{"dump", "-p", name, "--length", "16"}, 0},
      {{"blank", "-p", name}, 1},  // the content is not 0xff
      {{"verify", "-p", name, same}, 0},
      {{"write", "-p", name, same}, 0},  // nothing differs: nothing to write
  };
  for (const Case& c : cases) {
    const ToolResult result = Run(c.args);
    EXPECT_EQ(result.code, c.code) << c.args[0] << ": " << result.err;
    EXPECT_EQ(Cycles(), 0u) << c.args[0] << ": " << result.err;
  }
  EXPECT_TRUE(ReadFile(Path("out.bin")) == AsText(content));
}

// A write programs the pages whose content changes and nothing else, on
// content that shows the address width and on blank content, which leaves
// it to a read with two address bytes (pure on a part that takes two).
TEST_P(EveryI2cPart, AWriteProgramsOnlyThePagesThatChange) {
  const PartInfo& part = *GetParam();
  for (const bool blank : {false, true}) {
    const std::vector<std::uint8_t> content =
        blank ? std::vector<std::uint8_t>(part.size, 0xFF) : RandomBytes(part.size, 42);
    Attach(part, content);
    std::vector<std::uint8_t> changed = content;
    changed.front() ^= 0x5A;  // the first page
    changed.back() ^= 0x5A;   // and the last
    const std::string file = Path("new.bin");
    WriteFile(file, AsText(changed));

    const ToolResult result = Run({"write", "-p", std::string(part.name), file});

    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_TRUE(Held() == changed);
    EXPECT_EQ(Cycles(), part.size > part.pageSize ? 2u : 1u) << (blank ? "blank" : "random");
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, EveryI2cPart, ::testing::ValuesIn(I2cParts()), PartCaseName);

// Content that repeats suggests a smaller part, and content that goes on
// past the part named proves a larger one: neither refuses the part named.
TEST_F(SimulatedPart, ContentNeverRefusesThePartNamed) {
  std::vector<std::uint8_t> sectors = RandomBytes(4096, 43);
  for (int copy = 1; copy < 8; ++copy)
    sectors.insert(sectors.end(), sectors.begin(), sectors.begin() + 4096);
  Attach(*FindPart("24c256"), sectors);

  const ToolResult identify = Run({"identify"});
  EXPECT_NE(identify.out.find("parts: 24c32, 24c64, 24c128, 24c256, 24c512 (its content repeats "
                              "at 0x1000: most likely a 24c32)"),
            std::string::npos)
      << identify.out;
  const std::string file = Path("out.bin");
  const ToolResult read = Run({"read", "-p", "24c256", file});
  EXPECT_EQ(read.code, 0) << read.err;
  EXPECT_TRUE(ReadFile(file) == AsText(sectors));

  const std::vector<std::uint8_t> random = RandomBytes(32768, 44);
  Attach(*FindPart("24c256"), random);
  const ToolResult small = Run({"read", "-p", "24c32", file});
  EXPECT_EQ(small.code, 0) << small.err;
  EXPECT_TRUE(ReadFile(file) == AsText({random.begin(), random.begin() + 4096}));
  EXPECT_NE(small.err.find("warning: the chip holds more than a 24c32: its content goes on past "
                           "0x1000, so only its first 4096 bytes were read"),
            std::string::npos)
      << small.err;
}

// What the bus shows refuses a part named wrongly, before anything is read.
TEST_F(SimulatedPart, WhatTheBusShowsRefusesThePartNamed) {
  struct Case {
    const char* chip;
    const char* named;
    const char* shows;
  };
  const Case cases[] = {
      {"24c256", "24c02",
       "is not a 24c02: it takes two memory address bytes (its content goes on where a part that "
       "takes one rolls over), a 24c02 one; it fits -p 24c32 or -p 24c64 or -p 24c128 or -p "
       "24c256 or -p 24c512"},
      {"24c02", "24c16",
       "is not a 24c16: it answers at one device address, a 24c16 at all eight; it fits -p 24c01 "
       "or -p 24c02"},
      {"24c16", "24c04", "is not a 24c04: it answers at all eight device addresses, a 24c04 at 2"},
      {"24c02", "24c256",
       "is not a 24c256: it takes one memory address byte (its content rolls over where such a "
       "part rolls over), a 24c256 two"},
  };
  for (const Case& c : cases) {
    const PartInfo& chip = *FindPart(c.chip);
    Attach(chip, RandomBytes(chip.size, 45));
    const std::string file = Path("out.bin");
    const ToolResult result = Run({"read", "-p", c.named, file});
    EXPECT_EQ(result.code, 1) << c.named;
    EXPECT_NE(result.err.find(c.shows), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Nothing was read or written; --force goes ahead anyway"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(file)) << c.named;
    EXPECT_EQ(Cycles(), 0u) << c.named;
  }
}

// Uniform content cannot show whether the chip takes two address bytes: a
// command that only reads refuses, and --force or a command that writes
// tells it with a read that a part taking one takes as a write of its own
// byte at 0x0.
TEST_F(SimulatedPart, UniformContentLeavesTheWidthToTheUser) {
  struct Case {
    const char* chip;
    std::vector<std::string> args;
    int code;
    const char* says;
    std::uint64_t cycles;
  };
  const Case cases[] = {
      {"24c256",
       {"blank", "-p", "24c256"},
       1,
       "cannot tell whether the chip in the socket takes two memory address bytes, as a 24c256 "
       "does, or one: its content is uniform (all 0xff)",
       0},
      {"24c256", {"blank", "--force", "-p", "24c256"}, 0, "the 24c256 is blank", 0},
      {"24c02",
       {"blank", "--force", "-p", "24c256"},
       1,
       "the chip in the socket takes one memory address byte, a 24c256 two: it took the check's "
       "read as a write of 0xff at 0x0, the byte it held there",
       1},
      {"24c02", {"erase", "-p", "24c256"}, 1, "takes one memory address byte, a 24c256 two", 1},
      {"24c256", {"erase", "-p", "24c256"}, 0, "wrote 0 pages", 0},
  };
  for (const Case& c : cases) {
    const PartInfo& chip = *FindPart(c.chip);
    const std::vector<std::uint8_t> blank(chip.size, 0xFF);
    Attach(chip, blank);
    const ToolResult result = Run(c.args);
    EXPECT_EQ(result.code, c.code) << c.args[0] << " on a " << c.chip << ": " << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(Cycles(), c.cycles) << c.args[0] << " on a " << c.chip;
    EXPECT_TRUE(Held() == blank);
  }
}

}  // namespace
}  // namespace orutool::testing
