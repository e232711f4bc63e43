// Block and single-value Microwire transfers against emulated 93xx parts,
// on the virtual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/driver_state.h"
#include "oruapi.h"
#include "sim/parts/eeprom_93xx.h"
#include "support/mw_wire.h"
#include "support/sim_port.h"

namespace oru {
namespace {

using testing::MwWire;
using testing::SimFixture;
using testing::SimPort;
using Bytes = std::vector<std::uint8_t>;

class MwTransferTest : public SimFixture {
 protected:
  // Powers a part on COM1 with the given options.
  SimPort& PowerOn(const std::string& config, std::int32_t addressBits, std::int32_t byteOrg) {
    com1_ = std::make_unique<SimPort>(1, config);
    MwSetup(addressBits, byteOrg, 0, 0);
    EXPECT_EQ(MwPowerOn(1), 1) << config;
    return *com1_;
  }

  sim::Eeprom93xx& Part() { return static_cast<sim::Eeprom93xx&>(com1_->programmer().part()); }
  Bytes Memory(std::size_t from, std::size_t count) {
    const auto memory = Part().memory();
    return Bytes(memory.begin() + static_cast<std::ptrdiff_t>(from),
                 memory.begin() + static_cast<std::ptrdiff_t>(from + count));
  }

  // Fills the part with 0, 1, 2, ... through the library.
  void FillCounting() {
    Bytes counting(Part().memory().size());
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(MwWrite(0, counting.data(), static_cast<std::int32_t>(counting.size())),
              static_cast<std::int32_t>(counting.size()));
  }

 private:
  std::unique_ptr<SimPort> com1_;
};

// Text written two bytes at a time reads back unchanged and lies in the
// part as written.
struct PartCase {
  const char* name;
  const char* config;
  std::int32_t addressBits, byteOrg;
};

class MwRoundTripTest : public MwTransferTest, public ::testing::WithParamInterface<PartCase> {};

TEST_P(MwRoundTripTest, TextWrittenInPairsReadsBackUnchanged) {
  const PartCase& c = GetParam();
  PowerOn(c.config, c.addressBits, c.byteOrg);
  const char text[] = "Hello, Microwire world!";  // 24 bytes with the NUL
  for (int at = 0; at < 24; at += 2)
    ASSERT_EQ(MwWrite(at, reinterpret_cast<const std::uint8_t*>(text) + at, 2), 2) << at;
  char back[24] = {};
  EXPECT_EQ(MwRead(0, reinterpret_cast<std::uint8_t*>(back), 24), 24);
  EXPECT_STREQ(back, text);
  EXPECT_EQ(Memory(0, 24), Bytes(text, text + 24)) << "a word low byte first";
  EXPECT_FALSE(Part().writeEnabled()) << "every block write ends with EWDS";
  EXPECT_EQ(MwPowerOff(), 1);
}

INSTANTIATE_TEST_SUITE_P(Parts, MwRoundTripTest,
                         ::testing::Values(PartCase{"C46Words", "93c46", 6, 0},
                                           PartCase{"C46Bytes", "93c46,org=8", 6, 1},
                                           PartCase{"C56Words", "93c56", 8, 0},
                                           PartCase{"C66Bytes", "93c66,org=8", 8, 1},
                                           PartCase{"C86Words", "93c86", 10, 0},
                                           PartCase{"C76Bytes", "93c76,org=8", 10, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MwTransferTest, OddAddressAndCountInWordOrganisation) {
  PowerOn("93c46", 6, 0);
  FillCounting();
  Bytes buffer(5, 0xEE);
  EXPECT_EQ(MwRead(3, buffer.data(), 5), 4);
  EXPECT_EQ(buffer, (Bytes{2, 3, 4, 5, 0xEE})) << "words 1 and 2; the odd last byte dropped";
  const std::uint8_t data[] = {0xA1, 0xA2, 0xA3};
  EXPECT_EQ(MwWrite(9, data, 3), 2);
  EXPECT_EQ(Memory(6, 6), (Bytes{6, 7, 0xA1, 0xA2, 10, 11})) << "word 4 only";
}

TEST_F(MwTransferTest, OddAddressAndCountInByteOrganisation) {
  PowerOn("93c46,org=8", 6, 1);
  FillCounting();
  Bytes buffer(5, 0xEE);
  EXPECT_EQ(MwRead(3, buffer.data(), 5), 5);
  EXPECT_EQ(buffer, (Bytes{3, 4, 5, 6, 7}));
  const std::uint8_t data[] = {0xA1, 0xA2, 0xA3};
  EXPECT_EQ(MwWrite(9, data, 3), 3);
  EXPECT_EQ(Memory(8, 5), (Bytes{8, 0xA1, 0xA2, 0xA3, 12}));
}

// Addresses wrap at the address field: the part's size, or its don't-care
// top bit (93c56 has 8 address bits for 128 words).
struct WrapCase {
  const char* name;
  const char* config;
  std::int32_t addressBits, byteOrg;
  std::int32_t address;  // of a 4-byte write
  std::size_t firstAt;   // where its first 2 bytes land
  std::size_t secondAt;  // and its last 2
};

class MwWrapTest : public MwTransferTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(MwWrapTest, AddressesWrapAtTheDeviceSize) {
  const WrapCase& c = GetParam();
  PowerOn(c.config, c.addressBits, c.byteOrg);
  const std::uint8_t data[] = {0x11, 0x22, 0x33, 0x44};
  EXPECT_EQ(MwWrite(c.address, data, 4), 4);
  EXPECT_EQ(Memory(c.firstAt, 2), (Bytes{0x11, 0x22}));
  EXPECT_EQ(Memory(c.secondAt, 2), (Bytes{0x33, 0x44}));
  std::uint8_t back[4] = {};
  EXPECT_EQ(MwRead(c.address, back, 4), 4);
  EXPECT_EQ(Bytes(back, back + 4), Bytes(data, data + 4));
}

INSTANTIATE_TEST_SUITE_P(
    Parts, MwWrapTest,
    ::testing::Values(WrapCase{"C46LastWordThenFirst", "93c46", 6, 0, 126, 126, 0},
                      WrapCase{"C46PastTheEnd", "93c46", 6, 0, 0x80 + 10, 10, 12},
                      WrapCase{"C46BytesLastThenFirst", "93c46,org=8", 6, 1, 126, 126, 0},
                      WrapCase{"C56DontCareTopBit", "93c56", 8, 0, 0x1FE, 254, 0},
                      WrapCase{"C06LastWordThenFirst", "93c06", 6, 0, 30, 30, 0},
                      WrapCase{"C06DontCareTopBits", "93c06", 6, 0, 0x60 + 4, 4, 6},
                      WrapCase{"NegativeAddress", "93c46", 6, 0, -2, 126, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MwTransferTest, AWriteStopsAtTheFirstWordThatNeverShowsReady) {
  SimPort& com1 = PowerOn("93c46,busy=1", 6, 0);  // the second cycle never ends
  const std::uint8_t data[] = {1, 2, 3, 4, 5, 6};
  MwWire wire(com1.programmer());
  const std::uint64_t startUs = clock.NowUs();
  EXPECT_EQ(MwWrite(0, data, 6), 2);
  const double seconds = static_cast<double>(clock.NowUs() - startUs) / 1e6;
  EXPECT_GT(seconds, 2.0) << "the poll of the second word gives it more than 2 s";
  EXPECT_LT(seconds, 3.2) << "and at most 3 s, plus the handshakes";
  const auto selections = wire.Selections();
  ASSERT_EQ(selections.size(), 6u) << "EWEN, word 0 and its poll, word 1 and its poll, EWDS";
  EXPECT_EQ(selections.back(), "0100000000") << "EWDS after the time-out";
  EXPECT_GE(selections[4].size(), 10u) << "the timed-out poll pulsed at least 10 times";
  EXPECT_EQ(Memory(0, 4), (Bytes{1, 2, 0xFF, 0xFF}));
}

TEST_F(MwTransferTest, SingleValuesInWordOrganisation) {
  SimPort& com1 = PowerOn("93c46", 6, 0);
  EXPECT_EQ(MwWriteWord(7, 0x7BEEF), 2) << "the low 16 bits, at the word holding byte 7";
  EXPECT_EQ(Memory(6, 2), (Bytes{0xEF, 0xBE}));
  EXPECT_EQ(MwReadWord(6), 0xBEEF);
  EXPECT_EQ(MwReadWord(7), 0xBEEF);
  MwWire wire(com1.programmer());
  EXPECT_EQ(MwReadByte(6), -1) << "one byte is no whole word";
  EXPECT_TRUE(wire.Silent());
  EXPECT_EQ(MwWriteByte(6, 0x55), 0);
  EXPECT_EQ(wire.Selections(), (std::vector<std::string>{"0100110000", "0100000000"}))
      << "EWEN and EWDS only";
  EXPECT_EQ(MwReadWord(6), 0xBEEF);
}

TEST_F(MwTransferTest, SingleValuesInByteOrganisation) {
  PowerOn("93c46,org=8", 6, 1);
  EXPECT_EQ(MwWriteByte(5, 0x1A5), 1);
  EXPECT_EQ(MwReadByte(5), 0xA5);
  EXPECT_EQ(MwWriteWord(8, 0x51234), 2);
  EXPECT_EQ(Memory(8, 2), (Bytes{0x34, 0x12}));
  EXPECT_EQ(MwReadWord(8), 0x1234) << "first byte in the low half";
  EXPECT_EQ(MwReadWord(127), 0xFF | 0xFF << 8) << "byte 127, then byte 0 (erased)";
}

TEST_F(MwTransferTest, SingleValueWritesReportWhatShowedReady) {
  PowerOn("93c46,org=8,busy=1", 6, 1);
  EXPECT_EQ(MwWriteWord(0, 0x2211), 1) << "the second byte never showed ready";
  EXPECT_EQ(Memory(0, 2), (Bytes{0x11, 0xFF}));
}

TEST_F(MwTransferTest, AnAbsentPartGoesUnnoticed) {
  PowerOn("93c46,absent=1", 6, 0);
  std::uint8_t buffer[4] = {};
  EXPECT_EQ(MwRead(0, buffer, 4), 4) << "no acknowledgement: the count is complete";
  EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(4, 0xFF)) << "DI held high shows through";
  EXPECT_EQ(MwWrite(0, buffer, 4), 4) << "the poll reads the DI it raised as ready";
}

TEST_F(MwTransferTest, ATransferOnALinkOfTheOtherFamilyRunsWithoutTheMicrowirePowerOn) {
  SimPort com1(1, "93c46");
  MwSetup(6, 0, 0, 0);
  State().portNumber = 1;
  ASSERT_TRUE(OpenLink());  // as I2cPowerOn leaves it
  EXPECT_EQ(MwWriteWord(0, 0x4321), 2);
  EXPECT_EQ(MwReadWord(0), 0x4321);
}

TEST_F(MwTransferTest, ALaterSetupTakesEffectAtTheNextTransfer) {
  SimPort& com1 = PowerOn("93c46", 6, 0);
  MwSetup(6, 1, 0, 0);  // the same part read as if in 8-bit organisation
  MwWire wire(com1.programmer());
  MwReadByte(0x41);
  EXPECT_EQ(wire.Selections().at(0).substr(0, 11), "01101000001");
}

}  // namespace
}  // namespace oru
