// MwPowerOn and MwPowerOff against the simulated programmer, on the virtual
// clock: command bytes, confirmations, time waited and the link they leave.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/driver_state.h"
#include "link/link.h"
#include "oruapi.h"
#include "support/sim_port.h"

namespace oru {
namespace {

using testing::SimFixture;
using testing::SimPort;
using Bytes = std::vector<std::uint8_t>;

struct PowerOnCase {
  const char* name;
  const char* config;
  std::int32_t byteOrg, protectSupport, externalPower;
  std::int32_t result;
  Bytes bytes;            // every byte written, the probe first
  std::uint64_t sleptMs;  // the probe's 30 ms included
};

class MwPowerOnTest : public SimFixture, public ::testing::WithParamInterface<PowerOnCase> {};

TEST_P(MwPowerOnTest, SendsTheModeThenSelectsAndReleases) {
  const PowerOnCase& c = GetParam();
  SimPort com1(1, c.config);
  MwSetup(6, c.byteOrg, c.protectSupport, c.externalPower);
  EXPECT_EQ(MwPowerOn(1), c.result);
  const sim::Observations& seen = com1.programmer().observed;
  EXPECT_EQ(seen.Bytes(), c.bytes);
  EXPECT_EQ(clock.sleptMs(), c.sleptMs);
  EXPECT_EQ(State().linkOpen, c.result);
  EXPECT_EQ(State().commPort->IsOpen(), c.result == 1) << "a failed power-on closes the port";
  if (c.bytes.size() > 1 && (c.bytes[1] == CmdModeA || c.bytes[1] == CmdModeE)) {
    ASSERT_GE(seen.writes.size(), 2u);
    EXPECT_EQ(seen.writes[1].bytes.size(), 1u) << "the mode byte goes alone";
  }
}

const std::uint8_t a = CmdModeA, e = CmdModeE, x = CmdProbe, U = CmdAssert, R = CmdRelease;

INSTANTIATE_TEST_SUITE_P(
    Options, MwPowerOnTest,
    ::testing::Values(
        PowerOnCase{"WordOrg", "none", 0, 0, 0, 1, {x, a, U, R}, 30 + 30 + 10 + 20 + 10},
        PowerOnCase{"WordOrgExternalPower", "none", 0, 0, 1, 1, {x, U, R}, 100},
        PowerOnCase{"ByteOrg", "none", 1, 0, 0, 1, {x, e, U, R}, 100},
        PowerOnCase{"ByteOrgExternalPower", "none", 1, 0, 1, 1, {x, e, U, R}, 100},
        PowerOnCase{"ProtectSupportEndsWithAuxOff",
                    "93s46",
                    0,
                    1,
                    0,
                    1,
                    {x, a, U, R, 0x61, 0x65},
                    100 + 300},
        PowerOnCase{
            "SelectUnconfirmed", "none,status=on", 0, 1, 0, 0, {x, a, U, R}, 30 + 30 + 30 + 20 + 0},
        PowerOnCase{"ReleaseUnconfirmed",
                    "none,status=off",
                    0,
                    0,
                    0,
                    0,
                    {x, a, U, R},
                    30 + 30 + 0 + 20 + 300},
        PowerOnCase{"NoProgrammer", "none,echo=none", 0, 0, 0, 0, {x}, 33}),
    [](const auto& info) { return std::string(info.param.name); });

class MwPowerTest : public SimFixture {};

TEST_F(MwPowerTest, PowerOnRefusesPortsBelowOneStoringNothing) {
  SimPort com1(1);
  State().portNumber = 3;
  for (std::int32_t port : {0, -1, INT32_MIN}) {
    EXPECT_EQ(MwPowerOn(port), 0);
    EXPECT_EQ(State().portNumber, 3);
  }
  EXPECT_EQ(com1.programmer().observed.counts.opens, 0u);
}

TEST_F(MwPowerTest, PowerOnWithALinkOpenStoresThePortAndLeavesTheLink) {
  SimPort com1(1);
  SimPort com2(2);
  ASSERT_EQ(MwPowerOn(1), 1);
  com1.programmer().observed = {};
  EXPECT_EQ(MwPowerOn(2), 0);
  EXPECT_EQ(State().portNumber, 2);
  EXPECT_EQ(State().linkOpen, 1);
  EXPECT_TRUE(com1.programmer().IsOpen());
  EXPECT_TRUE(com1.programmer().observed.Bytes().empty());
  EXPECT_EQ(com2.programmer().observed.counts.opens, 0u);
}

TEST_F(MwPowerTest, PowerOnRefusesALinkTheOtherFamilyOpened) {
  SimPort com1(1);
  State().portNumber = 1;
  ASSERT_TRUE(OpenLink());  // as I2cPowerOn leaves it
  com1.programmer().observed = {};
  EXPECT_EQ(MwPowerOn(1), 0);
  EXPECT_TRUE(com1.programmer().observed.Bytes().empty());
  EXPECT_EQ(MwPowerOff(), 1) << "either family's power-off closes the shared link";
  EXPECT_EQ(State().linkOpen, 0);
}

TEST_F(MwPowerTest, PowerOffReleasesProbesFiveTimesAndCloses) {
  SimPort com1(1);
  ASSERT_EQ(MwPowerOn(1), 1);
  com1.programmer().observed = {};
  const auto sleptBefore = clock.sleptMs();
  EXPECT_EQ(MwPowerOff(), 1);
  EXPECT_EQ(com1.programmer().observed.Bytes(), (Bytes{R, x, x, x, x, x}));
  EXPECT_EQ(clock.sleptMs() - sleptBefore, 5 * 100u) << "already released: confirmed at once";
  EXPECT_EQ(State().linkOpen, 0);
  EXPECT_FALSE(State().commPort->IsOpen());
}

TEST_F(MwPowerTest, PowerOffWithoutALinkOpensThePortRunsTheStepsAndClosesIt) {
  SimPort com1(1);
  EXPECT_EQ(MwPowerOff(), 1);
  EXPECT_EQ(com1.programmer().observed.counts.opens, 1u) << "COM1 before any link";
  EXPECT_EQ(com1.programmer().observed.Bytes(), (Bytes{R, x, x, x, x, x}));
  EXPECT_FALSE(State().commPort->IsOpen());
}

TEST_F(MwPowerTest, PowerOffReportsAnUnconfirmedReleaseAndStillCloses) {
  SimPort com1(1);
  ASSERT_EQ(MwPowerOn(1), 1);
  com1.programmer().faults.status = sim::StatusFault::kOff;
  EXPECT_EQ(MwPowerOff(), 0);
  EXPECT_EQ(State().linkOpen, 0);
  EXPECT_FALSE(State().commPort->IsOpen());
}

TEST_F(MwPowerTest, AnExceptionMidwayFailsThePowerExportsAndLeavesTheLinkClosed) {
  SimPort com1(1);
  ASSERT_EQ(MwPowerOn(1), 1);
  clock.onPump = [] { throw std::runtime_error("host handler failed"); };
  EXPECT_EQ(MwPowerOff(), 0);
  EXPECT_FALSE(State().commPort->IsOpen());
  int pumps = 0;
  clock.onPump = [&pumps] {
    if (++pumps == 5) throw std::runtime_error("host handler failed");  // past the probe
  };
  EXPECT_EQ(MwPowerOn(1), 0);
  EXPECT_EQ(State().linkOpen, 0);
  EXPECT_FALSE(State().commPort->IsOpen());
  clock.onPump = nullptr;
  EXPECT_EQ(MwPowerOn(1), 1) << "no hold was leaked";
}

TEST_F(MwPowerTest, ATransferCalledFromTheMessagePumpIsRefused) {
  SimPort com1(1, "93c46");
  ASSERT_EQ(MwPowerOn(1), 1);
  std::int32_t nested = 0;
  clock.onPump = [&nested] {
    if (nested == 0) nested = MwReadWord(0);
  };
  EXPECT_EQ(MwWriteWord(0, 0x1234), 2);
  clock.onPump = nullptr;
  EXPECT_EQ(nested, -1);
  EXPECT_EQ(MwReadWord(0), 0x1234);
}

TEST_F(MwPowerTest, SetupStoresItsArgumentsAsFlags) {
  MwSetup(-3, 2, INT32_MIN, 7);
  EXPECT_EQ(State().mwAddressBits, -3);
  EXPECT_EQ(State().mwByteOrg, 1);
  EXPECT_EQ(State().mwProtectSupport, 1);
  EXPECT_EQ(State().externalPower, 1);
  MwSetup(6, 0, 0, 0);
  EXPECT_EQ(State().mwByteOrg, 0);
  EXPECT_EQ(State().mwProtectSupport, 0);
  EXPECT_EQ(State().externalPower, 0);
}

}  // namespace
}  // namespace oru
