// I2C power-on and power-off on the simulated programmer and the virtual
// clock: the command bytes, the status polls, the time slept and the link
// state each path leaves.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "oruapi.h"
#include "support/sim_port.h"

namespace oru {
namespace {

using testing::SimFixture;
using testing::SimPort;
using Bytes = std::vector<std::uint8_t>;

// Every write since the programmer's observations were last cleared.
std::vector<Bytes> Writes(const sim::Programmer& programmer) {
  std::vector<Bytes> writes;
  for (const sim::WriteRecord& w : programmer.observed.writes) writes.push_back(w.bytes);
  return writes;
}

struct Setup {
  int wordAddress, externalPower, lineInit, auxOff;
};

struct PowerOnCase {
  const char* name;
  const char* config;
  Setup setup;
  std::int32_t result;
  std::vector<Bytes> writes;  // the probe first
  std::uint64_t sleptMs;      // the probe's 30 ms included
  bool idleBus;               // both lines left high
};
void PrintTo(const PowerOnCase& c, std::ostream* os) { *os << c.name; }

class PowerOnTest : public SimFixture, public ::testing::WithParamInterface<PowerOnCase> {};

TEST_P(PowerOnTest, SendsItsStepsAndSleepsBetweenThem) {
  const PowerOnCase& c = GetParam();
  SimPort com1(1, c.config);
  I2cSetup(c.setup.wordAddress, c.setup.externalPower, c.setup.lineInit, c.setup.auxOff);

  EXPECT_EQ(I2cPowerOn(1), c.result);
  EXPECT_EQ(Writes(com1.programmer()), c.writes);
  EXPECT_EQ(clock.sleptMs(), c.sleptMs);
  EXPECT_EQ(State().linkOpen, c.result);
  EXPECT_EQ(State().commPort->IsOpen(), c.result == 1);
  if (c.result == 1) {
    const sim::Pins& pins = com1.programmer().pins();
    EXPECT_EQ(pins.clock && pins.data, c.idleBus);
  }
}

const Bytes kProbe{CmdProbe}, kModeA{CmdModeA}, kAssert{CmdAssert}, kModeE{CmdModeE},
    kAuxOff{CmdAuxOff[0], CmdAuxOff[1]};

// Waits: 30 ms probe, 30 ms after CmdModeA, one 10 ms pass of the status
// poll (the select answers one frame after CmdAssert), 30 ms after CmdModeE
// and after CmdAuxOff.
INSTANTIATE_TEST_SUITE_P(
    Setups, PowerOnTest,
    ::testing::Values(
        PowerOnCase{
            "Defaults", "24c02", {0, 0, 0, 0}, 1, {kProbe, kModeA, kAssert, kModeE}, 100, false},
        PowerOnCase{"LineInit", "24c02", {0, 0, 1, 0}, 1, {kProbe, kModeA, kAssert}, 70, true},
        PowerOnCase{"AuxOff",
                    "24c02",
                    {0, 0, 0, 1},
                    1,
                    {kProbe, kModeA, kAssert, kModeE, kAuxOff},
                    130,
                    false},
        PowerOnCase{"LineInitAndAuxOff",
                    "24c02",
                    {0, 0, 1, 1},
                    1,
                    {kProbe, kModeA, kAssert, kAuxOff},
                    100,
                    true},
        // Nothing after the probe; the other options have no effect.
        PowerOnCase{"ExternalPower", "24c02", {1, 1, 1, 1}, 1, {kProbe}, 30, false},
        // The status line stays on: three 10 ms passes, then the link closes.
        PowerOnCase{"StatusStaysOn",
                    "24c02,status=on",
                    {0, 0, 0, 0},
                    0,
                    {kProbe, kModeA, kAssert},
                    90,
                    false},
        PowerOnCase{"NoProgrammer", "24c02,echo=none", {0, 0, 0, 0}, 0, {kProbe}, 33, false}),
    [](const auto& info) { return std::string(info.param.name); });

class I2cPowerTest : public SimFixture {};

TEST_F(I2cPowerTest, PowerOnRefusesPortsBelowOneWithoutStoringThem) {
  SimPort com1(1, "24c02");
  State().portNumber = 3;
  for (int port : {0, -1, INT32_MIN}) {
    EXPECT_EQ(I2cPowerOn(port), 0);
    EXPECT_EQ(State().portNumber, 3);
  }
  EXPECT_EQ(com1.programmer().observed.counts.opens, 0u);
}

TEST_F(I2cPowerTest, PowerOnWhileLinkedChangesOnlyThePortNumber) {
  SimPort com1(1, "24c02");
  SimPort com2(2, "24c04");
  ASSERT_EQ(I2cPowerOn(1), 1);
  com1.programmer().observed = {};
  EXPECT_EQ(I2cPowerOn(2), 0);
  EXPECT_EQ(State().portNumber, 2);
  EXPECT_EQ(State().linkOpen, 1);
  EXPECT_TRUE(com1.programmer().observed.writes.empty());
  EXPECT_EQ(com1.programmer().observed.counts.closes, 0u);
  EXPECT_EQ(com2.programmer().observed.counts.opens, 0u);
}

TEST_F(I2cPowerTest, ThrowingHostHandlerDuringPowerOnClosesTheLink) {
  SimPort com1(1, "24c02");
  clock.onPump = [] {
    if (State().linkOpen != 0) throw std::runtime_error("host handler failed");
  };
  EXPECT_EQ(I2cPowerOn(1), 0);
  EXPECT_EQ(State().linkOpen, 0);
  EXPECT_FALSE(State().commPort->IsOpen());
}

// Power-off: the probe until the status line is on, then the link closed.
struct PowerOffCase {
  const char* name;
  const char* config;
  int externalPower;  // for the power-on before
  bool powerOn;       // power on first
  sim::StatusFault statusAtPowerOff;
  std::int32_t result;
  std::size_t probes;
  std::uint64_t sleptMs;  // by the power-off alone
};
void PrintTo(const PowerOffCase& c, std::ostream* os) { *os << c.name; }

class PowerOffTest : public SimFixture, public ::testing::WithParamInterface<PowerOffCase> {};

TEST_P(PowerOffTest, ProbesUntilTheStatusLineIsOnAndAlwaysCloses) {
  const PowerOffCase& c = GetParam();
  SimPort com1(1, c.config);
  I2cSetup(0, c.externalPower, 0, 0);
  if (c.powerOn) {
    ASSERT_EQ(I2cPowerOn(1), 1);
  } else {
    State().commPort->portNumber = 1;  // as no link has been opened yet
  }
  com1.programmer().faults.status = c.statusAtPowerOff;
  com1.programmer().observed = {};
  const std::uint64_t sleptBefore = clock.sleptMs();

  EXPECT_EQ(I2cPowerOff(), c.result);
  EXPECT_EQ(com1.programmer().observed.Bytes(), Bytes(c.probes, CmdProbe));
  EXPECT_EQ(clock.sleptMs() - sleptBefore, c.sleptMs);
  EXPECT_EQ(State().linkOpen, 0);
  EXPECT_FALSE(State().commPort->IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    States, PowerOffTest,
    ::testing::Values(
        // The select made at power-on is released by the first probe, one
        // frame later: the second pass sees the status line on.
        PowerOffCase{"AfterPowerOn", "24c02", 0, true, sim::StatusFault::kNormal, 1, 2, 100},
        // Nothing selected: on after the first probe.
        PowerOffCase{"StatusAlreadyOn", "24c02", 1, true, sim::StatusFault::kNormal, 1, 1, 0},
        PowerOffCase{"StatusNeverOn", "24c02", 0, true, sim::StatusFault::kOff, 0, 6, 500},
        // No link: the port is opened again, without a probe of its own.
        PowerOffCase{"WithoutLink", "24c02", 0, false, sim::StatusFault::kNormal, 1, 1, 0},
        // The port cannot open: nothing is sent, five 100 ms passes.
        PowerOffCase{"PortCannotOpen", "24c02,held=1", 0, false, sim::StatusFault::kNormal, 0, 0,
                     500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(I2cPowerTest, ThrowingHostHandlerDuringPowerOffStillClosesTheLink) {
  SimPort com1(1, "24c02");
  ASSERT_EQ(I2cPowerOn(1), 1);
  clock.onPump = [] { throw 7; };
  EXPECT_EQ(I2cPowerOff(), 0);
  EXPECT_EQ(State().linkOpen, 0);
  EXPECT_FALSE(State().commPort->IsOpen());
  clock.onPump = nullptr;
  EXPECT_EQ(I2cPowerOn(1), 1) << "the port's hold was released";
}

TEST_F(I2cPowerTest, SetupStoresFlagsFromWholeValuesAndSendsNothing) {
  SimPort com1(1, "24c02");
  ASSERT_EQ(I2cPowerOn(1), 1);
  com1.programmer().observed = {};
  I2cSetup(0x100, INT32_MIN, 0, -1);
  EXPECT_EQ(State().i2cWordAddress, 1);
  EXPECT_EQ(State().externalPower, 1);
  EXPECT_EQ(State().i2cLineInit, 0);
  EXPECT_EQ(State().i2cAuxOff, 1);
  I2cSetup(0, 0, 7, 0);
  EXPECT_EQ(State().i2cWordAddress, 0);
  EXPECT_EQ(State().externalPower, 0);
  EXPECT_EQ(State().i2cLineInit, 1);
  EXPECT_EQ(State().i2cAuxOff, 0);
  EXPECT_TRUE(com1.programmer().observed.writes.empty());
  EXPECT_EQ(com1.programmer().observed.counts.setDtr + com1.programmer().observed.counts.setRts,
            0u);
}

}  // namespace
}  // namespace oru
