// The I2C exports through the POSIX serial driver on a pseudo-terminal whose
// far end echoes the probe. The modem lines, which a pseudo-terminal
// refuses, are the fake modem of this binary: every bus edge and sample is
// one modem ioctl, and nothing else is called on the way.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "api/driver_state.h"
#include "link/link.h"
#include "oruapi.h"
#include "support/pty_far_end.h"
#include "unit/fake_modem_ioctl.h"

namespace oru {
namespace {

using testing::EchoingFarEnd;
using testing::FakeModem;
using testing::Pty;
using testing::ScopedComPort;
using testing::ScopedFakeModem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kPort = 11;  // the COM port number pointed at the pty

class I2cPosixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty.path.empty()) << "no pseudo-terminal";
    State() = DriverState{.commPort = State().commPort};
  }
  void TearDown() override { CloseLink(); }

  Pty pty;                               // the port and its far end
  ScopedComPort named{kPort, pty.path};  // ORUAPI_COM<kPort> names it
};

TEST_F(I2cPosixTest, PowerTransfersAndPowerOffOverThePty) {
  EchoingFarEnd farEnd(pty.master);
  FakeModem modem;
  modem.cts = true;   // the data line reads low: every acknowledge comes, every bit is 0
  modem.dsr = false;  // the select is confirmed at once
  ScopedFakeModem installed(modem);

  ASSERT_EQ(I2cPowerOn(kPort), 1);

  modem.calls.clear();
  const Bytes data = {0x11, 0x22, 0x33};
  EXPECT_EQ(I2cWrite(0xA0, 0x10, data.data(), 3), 3);
  EXPECT_EQ(modem.Total(), 68 + 30 * 3);
  EXPECT_EQ(modem.Count(TIOCMGET), 2 + 3) << "one sample per acknowledge";
  EXPECT_FALSE(modem.dtr || modem.rts) << "the stop leaves both lines high: DTR and RTS cleared";

  modem.calls.clear();
  Bytes back(4, 0xEE);
  EXPECT_EQ(I2cRead(0xA0, 0x10, back.data(), 4), 4);
  EXPECT_EQ(back, Bytes(4, 0x00));
  EXPECT_EQ(modem.Total(), 106 + 30 * 4);
  EXPECT_EQ(modem.Count(TIOCMGET), 3 + 8 * 4);

  modem.dsr = true;  // the far end's status line is on again at once
  EXPECT_EQ(I2cPowerOff(), 1);
  EXPECT_EQ(State().linkOpen, 0);
  // The close purges the port right after the power-off probe: the far end
  // may not have taken it yet.
  Bytes received = farEnd.Stop();
  if (received.size() == 5) {
    EXPECT_EQ(received.back(), CmdProbe);
    received.pop_back();
  }
  EXPECT_EQ(received, (Bytes{CmdProbe, CmdModeA, CmdAssert, CmdModeE}));
}

TEST_F(I2cPosixTest, PowerOnWithoutAnEchoLeavesThePortFree) {
  FakeModem modem;
  ScopedFakeModem installed(modem);
  EXPECT_EQ(I2cPowerOn(kPort), 0);
  EXPECT_FALSE(State().commPort->IsOpen());
  EXPECT_EQ(modem.Count(TIOCMBIS) + modem.Count(TIOCMBIC), 0) << "no bus traffic";

  EchoingFarEnd farEnd(pty.master);
  EXPECT_EQ(I2cPowerOn(kPort), 1) << "the failed power-on kept no hold on the port";
}

}  // namespace
}  // namespace oru
