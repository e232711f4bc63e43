// The six I2C bus sequences: the exact series of link calls each one makes,
// the levels it leaves, and the bits it moves against an emulated 24c02.
#include "i2c/i2c_signalling.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/parts/eeprom_24xx.h"
#include "support/i2c_wire.h"
#include "support/sim_port.h"

namespace oru {
namespace {

using testing::SimPort;

// A virtual clock that also writes down, in order, every call the link makes
// on the simulated programmer: "C1"/"C0" clock driven high/low, "D1"/"D0"
// data driven high/low, "R" a sample of data in, and "." a BitDelay (with
// bitDelayCount 1, a BitDelay is one tick read).
class CallRecorder : public testing::VirtualClock {
 public:
  void Watch(const sim::Programmer& programmer) {
    programmer_ = &programmer;
    calls_.clear();
    pending_ = false;
  }

  std::string Calls() {
    Settle();
    return calls_;
  }

  std::uint32_t TickMs() override {
    Settle();
    Put(".");
    return VirtualClock::TickMs();
  }

  void PortOperation() override {
    Settle();
    if (programmer_ != nullptr) {
      before_ = programmer_->observed.counts;
      pending_ = true;
    }
    VirtualClock::PortOperation();
  }

 private:
  // Names the port operation that ran since PortOperation by the counter it
  // moved, with the level it left.
  void Settle() {
    if (!pending_) return;
    pending_ = false;
    const sim::OperationCounts& now = programmer_->observed.counts;
    if (now.setDtr != before_.setDtr) {
      Put(programmer_->pins().clock ? "C1" : "C0");
    } else if (now.setRts != before_.setRts) {
      Put(programmer_->pins().data ? "D1" : "D0");
    } else if (now.modemStatus != before_.modemStatus) {
      Put("R");
    } else {
      Put("?");
    }
  }

  void Put(const char* word) {
    if (!calls_.empty()) calls_ += ' ';
    calls_ += word;
  }

  const sim::Programmer* programmer_ = nullptr;  // the programmer watched
  sim::OperationCounts before_;                  // its counters as the pending operation began
  bool pending_ = false;                         // an operation began and is not named yet
  std::string calls_;                            // the calls so far
};

// A 24c02 on COM1, with every call recorded.
class I2cSignallingTest : public testing::SimFixture {
 protected:
  // Opens the link to com1 with the lines at clock and data, then records.
  void OpenAt(bool clock, bool data) {
    ASSERT_TRUE(OpenLink());
    SetClock(clock);
    SetDataOut(data);
    State().bitDelayCount = 1;
    recorder.Watch(com1.programmer());
  }

  CallRecorder recorder;
  testing::ScopedPlatform platform{recorder};
  SimPort com1{1, "24c02"};
};

// The same series for every bit of a byte, bit 7 first.
std::string SendByteCalls(int value) {
  std::string calls = "C0";
  for (int bit = 7; bit >= 0; --bit)
    calls += std::string(" . D") + (((value >> bit) & 1) != 0 ? '1' : '0') + " . C1 . . C0";
  return calls;
}

std::string RecvByteCalls() {
  std::string calls = "C0 D1";
  for (int bit = 0; bit < 8; ++bit) calls += " . . C1 . R . C0";
  return calls;
}

struct SequenceCase {
  const char* name;
  void (*run)();
  bool clockBefore, dataBefore;  // levels the sequence starts from
  std::string calls;             // the exact series of calls
  int lineChanges, samples, delays;
  bool clockAfter, dataAfter;
};
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class SequenceTest : public I2cSignallingTest,
                     public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(SequenceTest, MakesExactlyItsSeriesOfCallsAndLeavesItsLevels) {
  const SequenceCase& c = GetParam();
  OpenAt(c.clockBefore, c.dataBefore);
  c.run();
  const std::string calls = recorder.Calls();
  EXPECT_EQ(calls, c.calls);

  int lineChanges = 0, samples = 0, delays = 0;
  for (char k : calls) {
    lineChanges += k == 'C' || k == 'D';
    samples += k == 'R';
    delays += k == '.';
  }
  EXPECT_EQ(lineChanges, c.lineChanges);
  EXPECT_EQ(samples, c.samples);
  EXPECT_EQ(delays, c.delays);
  EXPECT_EQ(com1.programmer().pins().clock, c.clockAfter);
  EXPECT_EQ(com1.programmer().pins().data, c.dataAfter);
}

INSTANTIATE_TEST_SUITE_P(Sequences, SequenceTest,
                         ::testing::Values(
                             // From the idle bus: one fall of data with the clock high, then the
                             // clock falls.
                             SequenceCase{"StartFromIdle", I2cStart, true, true, "C1 D1 . D0 . C0",
                                          4, 0, 2, false, false},
                             // With the clock low, the clock rises before data is touched.
                             SequenceCase{"StartFromClockLow", I2cStart, false, false,
                                          "C1 D1 . D0 . C0", 4, 0, 2, false, false},
                             // After an acknowledge: the clock rises first, then data.
                             SequenceCase{"StopAfterAck", I2cStop, false, false,
                                          "C0 D0 . C1 . D1 .", 4, 0, 3, true, true},
                             SequenceCase{"SendByteA0", [] { I2cSendByte(0xA0); }, false, true,
                                          SendByteCalls(0xA0), 25, 0, 32, false, false},
                             // Bits above bit 7 are ignored.
                             SequenceCase{"SendByte1A5", [] { I2cSendByte(0x1A5); }, false, false,
                                          SendByteCalls(0xA5), 25, 0, 32, false, true},
                             SequenceCase{"RecvByte", [] { I2cRecvByte(); }, false, false,
                                          RecvByteCalls(), 18, 8, 32, false, true},
                             SequenceCase{"SendAck", [] { I2cSendAck(0); }, false, true,
                                          "C0 . D0 . C1 . . C0", 4, 0, 4, false, false},
                             SequenceCase{"SendNoAck", [] { I2cSendAck(1); }, false, false,
                                          "C0 . D1 . C1 . . C0", 4, 0, 4, false, true},
                             // Any nonzero level is no acknowledge, not only its low byte.
                             SequenceCase{"SendAckLevel256", [] { I2cSendAck(0x100); }, false,
                                          false, "C0 . D1 . C1 . . C0", 4, 0, 4, false, true},
                             SequenceCase{"GetAck", [] { I2cGetAck(); }, false, false,
                                          "C0 D1 . . C1 . R . C0", 4, 1, 4, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bits that move, against a 24c02 whose first bytes are preset.
TEST_F(I2cSignallingTest, BytesTravelMostSignificantBitFirstBothWays) {
  ASSERT_TRUE(OpenLink());
  auto& part = dynamic_cast<sim::Eeprom24xx&>(com1.programmer().part());
  const std::uint8_t preset[] = {0xFF, 0x00, 0x80, 0x01, 0xA5};
  std::copy(std::begin(preset), std::end(preset), part.memory().begin());
  testing::I2cWire wire(com1.programmer(), recorder.NowUs());

  // A random read of address 0: every byte sent is acknowledged.
  I2cStart();
  I2cSendByte(0xA0);
  EXPECT_EQ(I2cGetAck(), 1);
  I2cSendByte(0x100);  // address 0: bit 8 is not sent
  EXPECT_EQ(I2cGetAck(), 1);
  I2cStart();
  I2cSendByte(0xA1);
  EXPECT_EQ(I2cGetAck(), 1);
  for (std::size_t i = 0; i < std::size(preset); ++i) {
    EXPECT_EQ(I2cRecvByte(), preset[i]) << i;
    I2cSendAck(i + 1 < std::size(preset) ? 0 : 1);
  }
  I2cStop();
  EXPECT_EQ(wire.Transcript(), "P S A0+ 00+ S A1+ FF+ 00+ 80+ 01+ A5- P")
      << "the first start is made with the clock low: its clock rise and data rise are a stop";
}

TEST_F(I2cSignallingTest, GetAckIsZeroWhenNobodyPullsTheLineLow) {
  ASSERT_TRUE(OpenLink());
  I2cStart();
  I2cSendByte(0xA2);  // a device address the 24c02 (pins at 0) ignores
  EXPECT_EQ(I2cGetAck(), 0);
  I2cStop();
}

}  // namespace
}  // namespace oru
