// Microwire signalling against the simulated programmer's recorded lines,
// on the virtual clock: bit shifting, the select and release handshakes,
// the ready poll and the auxiliary output.
#include "microwire/mw_signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/driver_state.h"
#include "link/link.h"
#include "microwire/mw_frame.h"
#include "support/mw_wire.h"
#include "support/sim_port.h"

namespace oru {
namespace {

using testing::MwWire;
using testing::SimFixture;
using testing::SimPort;
using Bytes = std::vector<std::uint8_t>;

class MwSignalTest : public SimFixture {
 protected:
  // Opens the link on COM1, wired to config.
  SimPort& Linked(const std::string& config = "none") {
    com1_ = std::make_unique<SimPort>(1, config);
    State().portNumber = 1;
    EXPECT_TRUE(OpenLink()) << config;
    return *com1_;
  }

 private:
  std::unique_ptr<SimPort> com1_;
};

// MwShiftOut: which bits reach DI on the rising edges, and what it costs.
struct ShiftOutCase {
  const char* name;
  std::uint16_t value;
  int bitCount;
  bool wide;
  const char* clocked;  // DI at each SK rising
};

class MwShiftOutTest : public MwSignalTest, public ::testing::WithParamInterface<ShiftOutCase> {};

TEST_P(MwShiftOutTest, ClocksTheBitsMostSignificantFirst) {
  const ShiftOutCase& c = GetParam();
  SimPort& com1 = Linked();
  SetClock(1);
  SetDataOut(1);
  MwWire wire(com1.programmer());
  MwShiftOut(c.value, c.bitCount, c.wide);
  EXPECT_EQ(wire.Clocked(), c.clocked);
  const auto& counts = com1.programmer().observed.counts;
  EXPECT_EQ(counts.setDtr, 1u + 2u * c.bitCount) << "clock low, then two edges a bit";
  EXPECT_EQ(counts.setRts, 1u + c.bitCount) << "data low, then one level a bit";
  const std::string bits = c.clocked;
  EXPECT_FALSE(com1.programmer().pins().clock) << "ends with the clock low";
  EXPECT_EQ(com1.programmer().pins().data, !bits.empty() && bits.back() == '1')
      << "data stays at the last bit sent";
}

INSTANTIATE_TEST_SUITE_P(
    Frames, MwShiftOutTest,
    ::testing::Values(ShiftOutCase{"EwenFrame", 0x4C00, 10, true, "0100110000"},
                      ShiftOutCase{"NarrowByte", 0x00A5, 8, false, "10100101"},
                      ShiftOutCase{"WideWord", 0x1234, 16, true, "0001001000110100"},
                      ShiftOutCase{"NarrowPastEightSendsZeros", 0x00A5, 10, false, "1010010100"},
                      ShiftOutCase{"NarrowIgnoresTheHighByte", 0xFF01, 8, false, "00000001"},
                      ShiftOutCase{"WidePastSixteenSendsZeros", 0x8001, 18, true,
                                   "100000000000000100"},
                      ShiftOutCase{"NoBitsNoPulse", 0xFFFF, 0, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MwSignalTest, ShiftInHoldsDataHighAndSamplesAfterEachFallingEdge) {
  SimPort& com1 = Linked("93c46");
  // The part changes DO on SK rising: a sample taken before the pulse's
  // falling edge would read the previous bit.
  MwWriteEnable();
  MwSelect();
  MwShiftOut(MwEncodeWrite(9), MwFrameBits(), true);
  MwShiftOut(0xA55A, 16, true);
  MwDeselect();
  ASSERT_TRUE(MwWaitReady(3));
  MwSelect();
  MwShiftOut(MwEncodeRead(9), MwFrameBits(), true);
  MwWire wire(com1.programmer());
  EXPECT_EQ(MwShiftIn(16), 0xA55A);
  EXPECT_EQ(wire.Clocked(), std::string(16, '1')) << "DI held high on every pulse";
  EXPECT_EQ(com1.programmer().observed.counts.modemStatus, 16u) << "one reading a bit";
  EXPECT_FALSE(com1.programmer().pins().clock);
  EXPECT_TRUE(com1.programmer().pins().data);
  MwDeselect();
}

TEST_F(MwSignalTest, ShiftInReadsTheDataLineAsItStands) {
  SimPort& com1 = Linked();  // empty socket: the line follows DI, held high
  EXPECT_EQ(MwShiftIn(16), 0xFFFF);
  EXPECT_EQ(MwShiftIn(12), 0x0FFF);
  MwWire wire(com1.programmer());
  EXPECT_EQ(MwShiftIn(0), 0);
  EXPECT_EQ(wire.Clocked(), "");
  EXPECT_FALSE(com1.programmer().pins().clock);
  EXPECT_TRUE(com1.programmer().pins().data);
}

// The select and release handshakes: the command byte, then readings of the
// status line with 10 ms sleeps until it confirms or the attempts run out.
struct HandshakeCase {
  const char* name;
  const char* config;
  bool release;  // MwDeselect (else MwSelect)
  bool confirmed;
  std::uint64_t sleptMs;  // the status follows the command one frame after it was written
  int pumps;
};

class MwHandshakeTest : public MwSignalTest, public ::testing::WithParamInterface<HandshakeCase> {};

TEST_P(MwHandshakeTest, SendsTheCommandAndWaitsForTheStatusLine) {
  const HandshakeCase& c = GetParam();
  SimPort& com1 = Linked(c.config);
  if (c.release) {
    SendCommand(CmdAssert);
    PacedWait(1, 10);
  }
  SetClock(1);
  SetDataOut(1);
  MwWire wire(com1.programmer());
  const auto sleptBefore = clock.sleptMs();
  const int pumpsBefore = clock.pumps();
  EXPECT_EQ(c.release ? MwDeselect() : MwSelect(), c.confirmed);
  EXPECT_EQ(com1.programmer().observed.Bytes(), Bytes{c.release ? CmdRelease : CmdAssert});
  EXPECT_EQ(clock.sleptMs() - sleptBefore, c.sleptMs);
  EXPECT_EQ(clock.pumps() - pumpsBefore, c.pumps);
  // Clock and data went low before the command.
  const sim::Observations& seen = com1.programmer().observed;
  int linesLowered = 0;
  for (const sim::LineEvent& e : seen.events) {
    if (e.signal != sim::Signal::kDtr && e.signal != sim::Signal::kRts) continue;
    EXPECT_TRUE(e.level) << "asserted: bus low";
    EXPECT_LT(e.us, seen.writes[0].us);
    ++linesLowered;
  }
  EXPECT_EQ(linesLowered, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Status, MwHandshakeTest,
    ::testing::Values(HandshakeCase{"SelectConfirmed", "none", false, true, 10, 2},
                      HandshakeCase{"SelectStatusStuckOn", "none,status=on", false, false, 30, 3},
                      HandshakeCase{"SelectStatusStuckOff", "none,status=off", false, true, 0, 1},
                      HandshakeCase{"ReleaseConfirmed", "none", true, true, 10, 2},
                      HandshakeCase{"ReleaseStatusStuckOff", "none,status=off", true, false, 300,
                                    30},
                      HandshakeCase{"ReleaseStatusStuckOn", "none,status=on", true, true, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The ready poll, on a part whose programming cycle never ends (busy=0)
// or an empty socket, whose data line shows the DI the poll holds high.
class MwWaitReadyTest : public MwSignalTest {
 protected:
  // Starts a WRITE whose cycle never ends: DO shows busy from now on.
  void StartEndlessCycle() {
    MwWriteEnable();
    MwSelect();
    MwShiftOut(MwEncodeWrite(0), MwFrameBits(), true);
    MwShiftOut(0x0000, 16, true);
    MwDeselect();
  }
};

TEST_F(MwWaitReadyTest, ReadyAtOnceGivesNoPulseButStillSelectsAndReleases) {
  SimPort& com1 = Linked();
  MwWire wire(com1.programmer());
  EXPECT_TRUE(MwWaitReady(3));
  EXPECT_EQ(wire.Selections(), std::vector<std::string>{""});
  EXPECT_EQ(com1.programmer().observed.Bytes(), (Bytes{CmdAssert, CmdRelease}));
  EXPECT_FALSE(com1.programmer().pins().data) << "the release leaves the data line low";
}

TEST_F(MwWaitReadyTest, LimitZeroStillPollsTenTimes) {
  SimPort& com1 = Linked("93c46,busy=0");
  StartEndlessCycle();
  MwWire wire(com1.programmer());
  EXPECT_FALSE(MwWaitReady(0));
  EXPECT_EQ(wire.Selections(), std::vector<std::string>{std::string(10, '1')})
      << "ten pulses with DI held high";
  EXPECT_EQ(com1.programmer().observed.counts.modemStatus, 2u + 10u + 2u)
      << "ten readings of DO between the two handshakes' two status readings each";
}

TEST_F(MwWaitReadyTest, BusyThroughoutTimesOutWhenTheSecondsClockReachesTheLimit) {
  SimPort& com1 = Linked("93c46,busy=0");
  StartEndlessCycle();
  clock.Advance(1'000'000 - clock.NowUs() % 1'000'000 - 1);  // a second about to tick
  const std::int64_t start = clock.Seconds();
  const std::uint64_t startUs = clock.NowUs();
  const auto sleptBefore = clock.sleptMs();
  MwWire wire(com1.programmer());
  EXPECT_FALSE(MwWaitReady(3));
  const std::string pulses = wire.Selections().at(0);
  EXPECT_GE(pulses.size(), 10u);
  EXPECT_GE(clock.Seconds(), start + 3);
  const double polledSeconds = (clock.NowUs() - startUs) / 1e6;
  EXPECT_GT(polledSeconds, 2.0) << "the first whole second was almost over";
  EXPECT_LT(polledSeconds, 2.1);
  EXPECT_EQ(clock.sleptMs() - sleptBefore, 20u) << "only the two handshakes sleep";
}

TEST_F(MwWaitReadyTest, AFreshSecondGivesAlmostTheWholeLimit) {
  SimPort& com1 = Linked("93c46,busy=0");
  StartEndlessCycle();
  clock.Advance(1'000'000 - clock.NowUs() % 1'000'000);  // a second just ticked
  const std::uint64_t startUs = clock.NowUs();
  EXPECT_FALSE(MwWaitReady(3));
  const double polledSeconds = (clock.NowUs() - startUs) / 1e6;
  EXPECT_GT(polledSeconds, 2.9);
  EXPECT_LE(polledSeconds, 3.1);
  (void)com1;
}

// The auxiliary output: one two-byte write, then 3 x (pump, 100 ms).
TEST_F(MwSignalTest, SetAuxWritesBothBytesAtOnceThenWaits) {
  SimPort& com1 = Linked();
  const struct {
    bool on;
    Bytes bytes;
    bool aux;
  } cases[] = {{true, {0x61, 0x61}, true}, {false, {0x61, 0x65}, false}};
  for (const auto& c : cases) {
    MwWire wire(com1.programmer());
    const auto sleptBefore = clock.sleptMs();
    const int pumpsBefore = clock.pumps();
    MwSetAux(c.on);
    ASSERT_EQ(com1.programmer().observed.writes.size(), 1u) << "one write";
    EXPECT_EQ(com1.programmer().observed.writes[0].bytes, c.bytes);
    EXPECT_EQ(clock.sleptMs() - sleptBefore, 300u);
    EXPECT_EQ(clock.pumps() - pumpsBefore, 3);
    com1.programmer().Update();
    EXPECT_EQ(com1.programmer().pins().aux, c.aux) << "switched within the wait";
    EXPECT_EQ(com1.programmer().observed.counts.setDtr + com1.programmer().observed.counts.setRts,
              0u)
        << "the lines are not touched";
  }
}

TEST_F(MwSignalTest, SetAuxOnAClosedPortWritesNothingButStillWaits) {
  SimPort com1(1);
  MwSetAux(true);
  EXPECT_TRUE(com1.programmer().observed.writes.empty());
  EXPECT_EQ(clock.sleptMs(), 300u);
}

}  // namespace
}  // namespace oru
