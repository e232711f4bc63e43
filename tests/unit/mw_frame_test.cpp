// The 93xx instruction frames the Microwire exports put on the wire, in both
// organisations and several address widths, read back from the simulated
// programmer's recorded lines (an empty socket: the data line follows DI,
// so every poll is ready at once and every bit read is 1).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/driver_state.h"
#include "link/link.h"
#include "oruapi.h"
#include "support/mw_wire.h"
#include "support/sim_port.h"

namespace oru {
namespace {

using testing::MwWire;
using testing::SimFixture;
using testing::SimPort;
using Transcript = std::vector<std::string>;

std::string Ones(int n) { return std::string(static_cast<std::size_t>(n), '1'); }

struct FrameCase {
  const char* name;
  std::int32_t addressBits;
  std::int32_t byteOrg;
  std::int32_t (*call)();  // the export call
  std::int32_t result;
  Transcript transcript;  // selections (DI at each SK rising) and aux switches
};

const std::uint8_t kWordData[] = {0x34, 0x12};

// MwRead into a scratch buffer.
std::int32_t ReadInto(std::int32_t address, std::int32_t count) {
  std::uint8_t buffer[8] = {};
  return MwRead(address, buffer, count);
}

// MwSecRead into a scratch value.
std::int32_t SecRead() {
  std::int32_t out = -5;
  return MwSecRead(&out);
}

// A frame followed by the data bits sent after it.
std::string With(const char* frame, const char* data) { return std::string(frame) + data; }

class MwFrameTest : public SimFixture, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(MwFrameTest, SendsTheExpectedInstructions) {
  const FrameCase& c = GetParam();
  SimPort com1(1);
  MwSetup(c.addressBits, c.byteOrg, 1, 0);
  State().portNumber = 1;
  ASSERT_TRUE(OpenLink());
  MwWire wire(com1.programmer());
  EXPECT_EQ(c.call(), c.result);
  EXPECT_EQ(wire.Transcript(), c.transcript);
}

// Frames: leading zero, start bit, opcode, address field.
const std::string kEwen6 = "0100110000", kEwds6 = "0100000000";
const std::string kEwen7 = "01001100000", kEwds7 = "01000000000";

INSTANTIATE_TEST_SUITE_P(
    Instructions, MwFrameTest,
    ::testing::Values(
        FrameCase{"ReadWord5", 6, 0, [] { return ReadInto(10, 2); }, 2, {"0110000101" + Ones(16)}},
        FrameCase{"ReadOddAddressNamesItsWord",
                  6,
                  0,
                  [] { return ReadInto(3, 5); },
                  4,
                  {"0110000001" + Ones(16), "0110000010" + Ones(16)}},
        FrameCase{"ReadWrapsPastSixBits",
                  6,
                  0,
                  [] { return ReadInto(0x80, 2); },
                  2,
                  {"0110000000" + Ones(16)}},
        FrameCase{"ReadByte41InByteOrg",
                  6,
                  1,
                  [] { return ReadInto(0x41, 1); },
                  1,
                  {"01101000001" + Ones(8)}},
        FrameCase{"ReadEightBitAddress",
                  8,
                  0,
                  [] { return ReadInto(0x1FE, 2); },
                  2,
                  {"011011111111" + Ones(16)}},
        FrameCase{"ReadElevenBitAddressInByteOrg",
                  10,
                  1,
                  [] { return MwReadByte(0x5A5); },
                  0xFF,
                  {"011010110100101" + Ones(8)}},
        FrameCase{"ReadTwelveBitAddress",
                  12,
                  0,
                  [] { return MwReadWord(2 * 0xABC); },
                  0xFFFF,
                  {"0110101010111100" + Ones(16)}},
        FrameCase{"ReadOneBitAddress",
                  0,
                  1,
                  [] { return MwReadWord(1); },
                  0xFFFF,
                  {"01101" + Ones(8), "01100" + Ones(8)}},  // byte 2 wraps to 0
        FrameCase{"WriteWordHighByteFirst",
                  6,
                  0,
                  [] { return MwWrite(2, kWordData, 2); },
                  2,
                  {kEwen6, With("0101000001", "0001001000110100"), "", kEwds6}},
        FrameCase{"WriteByteInByteOrg",
                  6,
                  1,
                  [] { return MwWriteByte(0x41, 0x1A5); },
                  1,
                  {kEwen7, With("01011000001", "10100101"), "", kEwds7}},
        FrameCase{
            "WriteWordTenBitAddress",
            10,
            0,
            [] { return MwWriteWord(0x7FE, 0x18001); },
            2,
            {"01001100000000", With("01011111111111", "1000000000000001"), "", "01000000000000"}},
        FrameCase{"WriteWordInByteOrgIsTwoBytes",
                  6,
                  1,
                  [] { return MwWriteWord(0x7F, 0xBEEF); },
                  2,
                  {kEwen7, With("01011111111", "11101111"), "", With("01010000000", "10111110"), "",
                   kEwds7}},
        FrameCase{"WriteOddCountDropsTheLastByte",
                  6,
                  0,
                  [] { return MwWrite(0, kWordData, 1); },
                  0,
                  {kEwen6, kEwds6}},
        FrameCase{"WriteByteInWordOrgWritesNothing",
                  6,
                  0,
                  [] { return MwWriteByte(4, 0x55); },
                  0,
                  {kEwen6, kEwds6}},
        FrameCase{"WriteNegativeCountStillBrackets",
                  6,
                  0,
                  [] { return MwWrite(0, kWordData, -4); },
                  0,
                  {kEwen6, kEwds6}},
        FrameCase{"ReadNegativeCountSendsNothing", 6, 0, [] { return ReadInto(0, -4); }, 0, {}},
        FrameCase{"ReadByteInWordOrgSendsNothing", 6, 0, [] { return MwReadByte(0); }, -1, {}},
        FrameCase{"SecWrite41",
                  6,
                  0,
                  [] { return MwSecWrite(0x41); },
                  1,
                  {kEwen6, "aux+", "0100110000", "0111111111", "0100110000", "0101100000", "aux-",
                   kEwds6}},
        FrameCase{"SecWriteFFFF",
                  6,
                  0,
                  [] { return MwSecWrite(0xFFFF); },
                  1,
                  {kEwen6, "aux+", "0100110000", "0111111111", "0100110000", "0101111111", "aux-",
                   kEwds6}},
        FrameCase{"SecWriteTakesTheLow16Bits",
                  6,
                  0,
                  [] { return MwSecWrite(0x10006); },
                  1,
                  {kEwen6, "aux+", "0100110000", "0111111111", "0100110000", "0101000011", "aux-",
                   kEwds6}},
        FrameCase{"SecClear",
                  6,
                  0,
                  [] { return MwSecClear(); },
                  1,
                  {kEwen6, "aux+", "0100110000", "0111111111", "aux-", kEwds6}},
        FrameCase{"SecProtect",
                  6,
                  0,
                  [] { return MwSecProtect(); },
                  1,
                  {kEwen6, "aux+", "0100110000", "0100000000", "aux-", kEwds6}},
        FrameCase{"SecReadInByteOrg",
                  6,
                  1,
                  [] { return SecRead(); },
                  1,
                  {kEwen7, "aux+", "01001100000", "01100000000" + Ones(7), "aux-", kEwds7}}),
    [](const auto& info) { return std::string(info.param.name); });

class MwExportTest : public SimFixture {};

// MwSecRead reports the register as a byte address: doubled, 16 bits.
TEST_F(MwExportTest, SecReadDoublesTheWordAddressRead) {
  SimPort com1(1);  // every bit reads 1
  const struct {
    std::int32_t addressBits, byteOrg, expected;
  } cases[] = {{6, 0, 126}, {6, 1, 254}, {12, 0, 0x1FFE}};
  for (const auto& c : cases) {
    MwSetup(c.addressBits, c.byteOrg, 1, 0);
    State().portNumber = 1;
    ASSERT_TRUE(OpenLink());
    std::int32_t out = -1;
    EXPECT_EQ(MwSecRead(&out), 1);
    EXPECT_EQ(out, c.expected) << c.addressBits << " bits, byteOrg " << c.byteOrg;
    CloseLink();
  }
}

// Every transfer and protect-register export refuses, sending nothing, when
// it cannot run: no link, an address width a frame cannot carry, no protect
// register declared, a missing buffer.
struct RefusalCase {
  const char* name;
  bool link;
  std::int32_t addressBits, byteOrg, protectSupport;
};

class MwRefusalTest : public SimFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MwRefusalTest, EveryTransferRefusesAndSendsNothing) {
  const RefusalCase& c = GetParam();
  SimPort com1(1, "93s46");
  MwSetup(c.addressBits, c.byteOrg, c.protectSupport, 0);
  if (c.link) {
    State().portNumber = 1;
    ASSERT_TRUE(OpenLink());
  }
  MwWire wire(com1.programmer());
  std::uint8_t buffer[4] = {9, 9, 9, 9};
  std::int32_t out = 77;
  EXPECT_EQ(MwRead(0, buffer, 4), 0);
  EXPECT_EQ(MwWrite(0, buffer, 4), 0);
  EXPECT_EQ(MwReadByte(1), -1);
  EXPECT_EQ(MwReadWord(0), -1);
  EXPECT_EQ(MwWriteByte(1, 0x12), 0);
  EXPECT_EQ(MwWriteWord(0, 0x1234), 0);
  EXPECT_EQ(MwSecRead(&out), 0);
  EXPECT_EQ(MwSecWrite(0x40), 0);
  EXPECT_EQ(MwSecClear(), 0);
  EXPECT_EQ(MwSecProtect(), 0);
  EXPECT_TRUE(wire.Silent());
  EXPECT_EQ(out, 77) << "out untouched";
  EXPECT_EQ(buffer[0], 9);
  EXPECT_EQ(clock.sleptMs(), c.link ? 30u : 0u) << "only the probe waited";
}

INSTANTIATE_TEST_SUITE_P(Refusals, MwRefusalTest,
                         ::testing::Values(RefusalCase{"NoLink", false, 6, 0, 1},
                                           RefusalCase{"NoLinkByteOrg", false, 6, 1, 1},
                                           RefusalCase{"ThirteenBits", true, 13, 0, 1},
                                           RefusalCase{"TwelveBitsPlusByteOrg", true, 12, 1, 1},
                                           RefusalCase{"ZeroBits", true, 0, 0, 1},
                                           RefusalCase{"NegativeBits", true, -1, 1, 1},
                                           RefusalCase{"LargestWidth", true, INT32_MAX, 1, 1},
                                           RefusalCase{"SmallestWidth", true, INT32_MIN, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MwExportTest, ProtectExportsRefuseWithoutAProtectRegisterDeclared) {
  SimPort com1(1, "93s46");
  MwSetup(6, 0, 0, 0);
  State().portNumber = 1;
  ASSERT_TRUE(OpenLink());
  MwWire wire(com1.programmer());
  std::int32_t out = 77;
  EXPECT_EQ(MwSecRead(&out), 0);
  EXPECT_EQ(MwSecWrite(0x40), 0);
  EXPECT_EQ(MwSecClear(), 0);
  EXPECT_EQ(MwSecProtect(), 0);
  EXPECT_TRUE(wire.Silent());
  EXPECT_EQ(out, 77);
}

TEST_F(MwExportTest, MissingBuffersAreRefusedBeforeAnythingIsSent) {
  SimPort com1(1, "93s46");
  MwSetup(6, 1, 1, 0);
  State().portNumber = 1;
  ASSERT_TRUE(OpenLink());
  MwWire wire(com1.programmer());
  EXPECT_EQ(MwRead(0, nullptr, 1), 0);
  EXPECT_EQ(MwWrite(0, nullptr, 1), 0);
  EXPECT_EQ(MwSecRead(nullptr), 0);
  EXPECT_TRUE(wire.Silent());
  EXPECT_EQ(MwRead(0, nullptr, 0), 0) << "no byte to hold: nothing to refuse";
  EXPECT_TRUE(wire.Silent()) << "a read of nothing sends nothing";
}

}  // namespace
}  // namespace oru
