// The record and the channel as the library is loaded, before any export
// has run. This binary holds nothing else, so nothing has touched them.
#include <gtest/gtest.h>

#include "api/driver_state.h"

namespace oru {
namespace {

TEST(LoadState, RecordAndChannelHoldTheirValuesAtLoad) {
  const DriverState& s = State();
  EXPECT_EQ(s.mwAddressBits, 6);
  EXPECT_EQ(s.mwByteOrg, 0);
  EXPECT_EQ(s.mwProtectSupport, 0);
  EXPECT_EQ(s.bitDelayCount, 0u);
  EXPECT_EQ(s.externalPower, 0);
  EXPECT_EQ(s.i2cLineInit, 0);
  EXPECT_EQ(s.linkOpen, 0);
  EXPECT_EQ(s.i2cWordAddress, 0);
  EXPECT_EQ(s.i2cAuxOff, 0);
  EXPECT_EQ(s.portNumber, 1);

  ASSERT_NE(s.commPort, nullptr);
  EXPECT_FALSE(s.commPort->IsOpen());
  EXPECT_EQ(s.commPort->portNumber, 1);
  EXPECT_EQ(s.commPort->baudRate, 19200u);
  EXPECT_EQ(s.commPort->timeoutMs, 3u);
}

TEST(LoadState, RunningTheLoadStepAgainChangesNothing) {
  CommPort* const port = State().commPort;
  LoadTimeStep();
  EXPECT_EQ(State().commPort, port);
  EXPECT_EQ(port->baudRate, 19200u);
  EXPECT_FALSE(port->IsOpen());
}

}  // namespace
}  // namespace oru
