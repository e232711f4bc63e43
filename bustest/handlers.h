// The panel's eight click handlers, free of any toolkit: each makes its fixed
// calls into liboruapi and looks at no result, except that a read gives back
// only the bytes it returned. A window hands them the check box's state and
// the text of its write box, as bytes of the system's 8-bit code page, and
// shows the bytes a read gives back in its read box.
//
// COM1, the I2C device address 0xA0, the set-up options and the sizes are
// fixed here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bustest {

// The handlers' local buffers, in bytes: a text to write takes at most one
// byte less, for its terminating zero byte.
inline constexpr std::size_t kBufferBytes = 128;
inline constexpr std::size_t kMaxTextBytes = kBufferBytes - 1;

// What a write handler does after each write call, so that the part's write
// cycle ends before the next one.
using Pause = void (*)();

// Sleeps 100 ms: the write handlers' pause.
void WaitForWriteCycle();

// "PowerOn" of each group: the set-up call with extPower as the
// external-power flag (1 or 0), then the power-on on COM1.
void I2cPowerOnClick(bool extPower);
void MwPowerOnClick(bool extPower);

// "PowerOff" of each group.
void I2cPowerOffClick();
void MwPowerOffClick();

// "Read" of each group: 8 bytes from I2C address 0, 16 bytes from Microwire
// address 0. Returns the bytes the read returned up to the first zero byte:
// never more than a full read gives, nothing when the read was refused.
std::string I2cReadClick();
std::string MwReadClick();

// "Write" of each group: text's bytes (the first kMaxTextBytes of them; a
// window keeps its box within that) from address 0, one byte per I2C write
// call and two per Microwire write call (an odd length's last call ends with
// the terminating zero byte), each call followed by pause. No call for an
// empty text.
void I2cWriteClick(std::string_view text, Pause pause = WaitForWriteCycle);
void MwWriteClick(std::string_view text, Pause pause = WaitForWriteCycle);

}  // namespace bustest
