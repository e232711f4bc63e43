#include "i2c/i2c_signalling.h"

#include "link/link.h"

namespace oru {
namespace {

// One edge each: exactly one line primitive, nothing skipped when the line
// already stands at the level.
void SclHigh() { SetClock(1); }
void SclLow() { SetClock(0); }
void SdaHigh() { SetDataOut(1); }  // also releases the line to the target
void SdaLow() { SetDataOut(0); }
void SdaTo(bool high) { SetDataOut(high ? 1 : 0); }
bool SdaSample() { return ReadDataIn() != 0; }  // true while the line is high
void Pause() { BitDelay(); }

}  // namespace

void I2cStart() {
  // any levels
  SclHigh();
  SdaHigh();
  Pause();
  SdaLow();  // falls while the clock is high: the start condition
  Pause();
  SclLow();
  // clock low, data low
}

void I2cStop() {
  // any levels
  SclLow();
  SdaLow();
  Pause();
  SclHigh();
  Pause();
  SdaHigh();  // rises while the clock is high: the stop condition
  Pause();
  // clock high, data high: the idle bus
}

void I2cSendByte(std::int32_t value) {
  // any levels
  SclLow();
  for (int bit = 7; bit >= 0; --bit) {
    Pause();
    SdaTo(((value >> bit) & 1) != 0);  // changes only while the clock is low
    Pause();
    SclHigh();
    Pause();
    Pause();
    SclLow();
  }
  // clock low, data at bit 0 of value
}

std::int32_t I2cRecvByte() {
  // any levels
  SclLow();
  SdaHigh();  // released for the whole byte
  std::int32_t byte = 0;
  for (int i = 0; i < 8; ++i) {
    byte <<= 1;
    Pause();
    Pause();
    SclHigh();
    Pause();
    if (SdaSample()) byte |= 1;
    Pause();
    SclLow();
  }
  // clock low, data released
  return byte;
}

void I2cSendAck(std::int32_t level) {
  // any levels; the ninth clock pulse after a received byte
  SclLow();
  Pause();
  SdaTo(level != 0);  // low acknowledges
  Pause();
  SclHigh();
  Pause();
  Pause();
  SclLow();
  // clock low, data at the level given
}

std::int32_t I2cGetAck() {
  // any levels; the ninth clock pulse after a sent byte
  SclLow();
  SdaHigh();  // released: the target drives the acknowledge
  Pause();
  Pause();
  SclHigh();
  Pause();
  const bool high = SdaSample();
  Pause();
  SclLow();
  // clock low, data released
  return high ? 0 : 1;
}

}  // namespace oru
