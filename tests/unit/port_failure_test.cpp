// A port that fails under the library while it is open (an adapter
// unplugged), on the simulated programmer: its line calls fail, its status
// reads as every line off, and nothing it reads may count as an answer of
// the programmer's or the part's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/driver_state.h"
#include "link/link.h"
#include "oruapi.h"
#include "sim/parts/eeprom_93xx.h"
#include "support/sim_port.h"

namespace oru {
namespace {

using testing::SimFixture;
using testing::SimPort;
using Bytes = std::vector<std::uint8_t>;

// Port operations of OpenLink on the simulated programmer: purge, probe
// write, echo read. A port that vanishes after them fails the power-on steps.
constexpr std::int64_t kOpenLinkOperations = 3;
// Port operations of an I2C power-on up to its last command, the two bytes
// of CmdAuxOff: OpenLink, CmdModeA, CmdAssert, three status readings,
// CmdModeE.
constexpr std::int64_t kBeforeAuxOff = kOpenLinkOperations + 6;

class PortFailureTest : public SimFixture {};

// --- Writes whose ready poll reads a failed port -----------------------------

// Port operations answered before the port vanishes, from the start of an
// MwWrite of four words (one unit takes some hundred).
struct VanishCase {
  const char* name;
  std::int64_t operations;
  std::int32_t written;  // bytes of the words written before it vanished
};

class MwWriteOnVanishingPortTest : public PortFailureTest,
                                   public ::testing::WithParamInterface<VanishCase> {};

// Only the words that reached the part may be reported: a failed port reads
// the data line as high, which the ready poll once took for ready, so every
// word after the port was gone counted as written.
TEST_P(MwWriteOnVanishingPortTest, ReportsOnlyWordsThePartHolds) {
  SimPort com1(1, "93c46");
  MwSetup(6, 0, 0, 0);
  ASSERT_EQ(MwPowerOn(1), 1);
  const auto& part = static_cast<const sim::Eeprom93xx&>(com1.programmer().part());
  const Bytes data = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

  com1.programmer().faults.vanishAfter = GetParam().operations;
  const std::int32_t written = MwWrite(0, data.data(), 8);

  ASSERT_TRUE(com1.programmer().Vanished()) << "the port outlived the write";
  EXPECT_EQ(written, GetParam().written);
  const auto memory = part.memory();
  for (std::int32_t i = 0; i < written; ++i) EXPECT_EQ(memory[i], data[i]) << "byte " << i;
  // The word under way when the port went may or may not be there; none
  // after it is.
  for (std::size_t i = static_cast<std::size_t>(written) + 2; i < data.size(); ++i)
    EXPECT_EQ(memory[i], 0xFF) << "byte " << i;

  EXPECT_EQ(MwPowerOff(), 0) << "no release is confirmed through a vanished port";
  EXPECT_EQ(State().linkOpen, 0);
  EXPECT_FALSE(State().commPort->IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Points, MwWriteOnVanishingPortTest,
                         ::testing::Values(VanishCase{"BeforeTheWrite", 0, 0},
                                           VanishCase{"InTheWriteEnable", 8, 0},
                                           VanishCase{"InTheFirstWord", 60, 0},
                                           VanishCase{"InTheSecondWord", 200, 2},
                                           VanishCase{"InTheLastWord", 380, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortFailureTest, SingleValueWritesThroughAVanishedPortReportNothing) {
  SimPort com1(1, "93c46,org=8");
  MwSetup(6, 1, 0, 0);
  ASSERT_EQ(MwPowerOn(1), 1);
  com1.programmer().faults.vanishAfter = 0;

  EXPECT_EQ(MwWriteWord(4, 0x1234), 0);
  EXPECT_EQ(MwWriteByte(6, 0x56), 0);
  const auto memory = static_cast<const sim::Eeprom93xx&>(com1.programmer().part()).memory();
  EXPECT_EQ(Bytes(memory.begin() + 4, memory.begin() + 7), Bytes(3, 0xFF));
}

// --- Reads and protect-register calls through a port that vanishes ----------

// An export whose result once said nothing about the port: run with a link
// open, it must give its failure result when the port goes under it.
struct FailedCallCase {
  const char* name;
  const char* config;                       // the simulated programmer's line
  void (*setup)();                          // options before the power-on
  std::int64_t answered;                    // port operations answered within the call
  std::int32_t (*call)(std::int32_t* out);  // the export; out: where it may store
  std::int32_t failure;                     // its failure result
};

class ExportOnVanishingPortTest : public PortFailureTest,
                                  public ::testing::WithParamInterface<FailedCallCase> {};

// A failed port reads the data line as high: a backup read that way was all
// 0xFF and reported good, and a protect-register call reported done with
// instructions that never reached the part.
TEST_P(ExportOnVanishingPortTest, ReportsFailureAndStoresNothingForOut) {
  const FailedCallCase& c = GetParam();
  SimPort com1(1, c.config);
  c.setup();
  const std::int32_t powered =
      std::string(c.config).starts_with("24") ? I2cPowerOn(1) : MwPowerOn(1);
  ASSERT_EQ(powered, 1);

  com1.programmer().faults.vanishAfter = c.answered;
  std::int32_t out = -7;
  EXPECT_EQ(c.call(&out), c.failure);
  EXPECT_TRUE(com1.programmer().Vanished()) << "the port outlived the call";
  EXPECT_EQ(out, -7) << "out written from a failed port";
  EXPECT_EQ(State().linkOpen, 1) << "a failed transfer leaves the link to the power-off";
}

std::int32_t Read8(std::int32_t (*read)(std::int32_t, std::uint8_t*, std::int32_t)) {
  std::uint8_t buffer[8] = {};
  return read(0, buffer, 8);
}

void MwWords() { MwSetup(6, 0, 0, 0); }
void MwBytes() { MwSetup(6, 1, 0, 0); }
void MwProtect() { MwSetup(6, 0, 1, 0); }
void I2cDefaults() { I2cSetup(0, 0, 0, 0); }

INSTANTIATE_TEST_SUITE_P(Exports, ExportOnVanishingPortTest,
                         ::testing::Values(
                             // Microwire: one word takes some ninety port operations.
                             FailedCallCase{"MwReadInTheSecondWord", "93c46", MwWords, 150,
                                            [](std::int32_t*) { return Read8(MwRead); }, 0},
                             FailedCallCase{"MwReadInTheLastWord", "93c46", MwWords, 330,
                                            [](std::int32_t*) { return Read8(MwRead); }, 0},
                             FailedCallCase{"MwReadWord", "93c46", MwWords, 40,
                                            [](std::int32_t*) { return MwReadWord(0); }, -1},
                             FailedCallCase{"MwReadByte", "93c46,org=8", MwBytes, 40,
                                            [](std::int32_t*) { return MwReadByte(0); }, -1},
                             FailedCallCase{"MwSecReadInPrRead", "93s46", MwProtect, 70,
                                            [](std::int32_t* out) { return MwSecRead(out); }, 0},
                             FailedCallCase{"MwSecWrite", "93s46", MwProtect, 100,
                                            [](std::int32_t*) { return MwSecWrite(0x40); }, 0},
                             FailedCallCase{"MwSecClear", "93s46", MwProtect, 60,
                                            [](std::int32_t*) { return MwSecClear(); }, 0},
                             FailedCallCase{"MwSecProtectAtEwds", "93s46", MwProtect, 100,
                                            [](std::int32_t*) { return MwSecProtect(); }, 0},
                             // I2C: the address phase is acknowledged, the port goes in the data.
                             FailedCallCase{"I2cReadInTheData", "24c02", I2cDefaults, 150,
                                            [](std::int32_t*) {
                                              std::uint8_t buffer[8] = {};
                                              return I2cRead(0xA0, 0, buffer, 8);
                                            },
                                            0},
                             FailedCallCase{"I2cReadWordInTheData", "24c02", I2cDefaults, 140,
                                            [](std::int32_t*) { return I2cReadWord(0xA0, 0); }, -1},
                             FailedCallCase{"I2cWriteBeforeTheStop", "24c02", I2cDefaults, 150,
                                            [](std::int32_t*) {
                                              const std::uint8_t data[4] = {1, 2, 3, 4};
                                              return I2cWrite(0xA0, 0, data, 4);
                                            },
                                            0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A part whose image cannot be saved ---------------------------------------

// An image file that exists with erased contents and cannot be replaced:
// the save's temporary file cannot be made where a folder stands.
class UnsaveableImageTest : public PortFailureTest {
 protected:
  UnsaveableImageTest()
      : folder_(std::filesystem::path(::testing::TempDir()) /
                ("oruapi-unsaveable-" + std::to_string(getpid()))),
        image(folder_ / "chip.bin") {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::ofstream(image, std::ios::binary) << std::string(128, '\xFF');
    std::filesystem::create_directory(image.string() + ".tmp" + std::to_string(getpid()));
  }
  ~UnsaveableImageTest() override { std::filesystem::remove_all(folder_); }

  std::string Contents() const {
    std::ifstream file(image, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path folder_;

 protected:
  std::filesystem::path image;  // the part's image file
};

// The write cycle ends after the frame's stop: the power-off is the first
// call to see the port fail.
TEST_F(UnsaveableImageTest, I2cCycleThatCannotBeSavedFailsThePowerOff) {
  SimPort com1(1, "24c01,image=" + image.string());
  I2cSetup(0, 0, 0, 0);
  ASSERT_EQ(I2cPowerOn(1), 1);
  EXPECT_EQ(I2cWriteByte(0xA0, 0x10, 0x5A), 1) << "acknowledged before its cycle";
  EXPECT_EQ(I2cPowerOff(), 0);
  EXPECT_EQ(Contents(), std::string(128, '\xFF'));
}

// The ready poll waits through the programming cycle: the write reports the
// word unwritten.
TEST_F(UnsaveableImageTest, MicrowireCycleThatCannotBeSavedFailsTheWrite) {
  SimPort com1(1, "93c46,image=" + image.string());
  MwSetup(6, 0, 0, 0);
  ASSERT_EQ(MwPowerOn(1), 1);
  EXPECT_EQ(MwWriteWord(0x10, 0x1234), 0);
  EXPECT_EQ(MwReadWord(0x10), -1) << "the port stays failed until the link closes";
  EXPECT_EQ(MwPowerOff(), 0);
  EXPECT_EQ(Contents(), std::string(128, '\xFF'));
  EXPECT_EQ(MwPowerOn(1), 1) << "a new link starts on a sound port";
}

// --- Power-on through a port that vanishes on the way -----------------------

struct PowerOnCase {
  const char* name;
  std::int32_t (*powerOn)(std::int32_t);
  void (*setup)();
  std::int64_t answered;  // port operations answered before the port vanishes
};

class PowerOnOnVanishingPortTest : public PortFailureTest,
                                   public ::testing::WithParamInterface<PowerOnCase> {};

// The select is confirmed by the status line going off, which is also how a
// failed status query reads, and a command that never went out was not
// looked at: the I2C power-on used to report a powered link on a port that
// was gone.
TEST_P(PowerOnOnVanishingPortTest, FailsClosesThePortAndWorksOnceTheAdapterIsBack) {
  SimPort com1(1, "none");
  GetParam().setup();
  com1.programmer().faults.vanishAfter = GetParam().answered;

  EXPECT_EQ(GetParam().powerOn(1), 0);
  EXPECT_EQ(com1.programmer().faults.vanishAfter, 0) << "the port outlived the power-on";
  EXPECT_EQ(State().linkOpen, 0);
  EXPECT_FALSE(State().commPort->IsOpen());
  EXPECT_FALSE(com1.programmer().IsOpen());

  com1.programmer().faults.vanishAfter = -1;  // plugged in again
  EXPECT_EQ(GetParam().powerOn(1), 1);
  EXPECT_FALSE(PortFailed()) << "a new open starts with a sound port";
}

INSTANTIATE_TEST_SUITE_P(
    Families, PowerOnOnVanishingPortTest,
    ::testing::Values(
        PowerOnCase{"I2c", I2cPowerOn, [] { I2cSetup(0, 0, 0, 0); }, kOpenLinkOperations},
        PowerOnCase{"I2cLineInit", I2cPowerOn, [] { I2cSetup(0, 0, 1, 1); }, kOpenLinkOperations},
        PowerOnCase{"I2cAtAuxOff", I2cPowerOn, [] { I2cSetup(0, 0, 0, 1); }, kBeforeAuxOff},
        PowerOnCase{"Microwire", MwPowerOn, [] { MwSetup(6, 0, 0, 0); }, kOpenLinkOperations}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oru
