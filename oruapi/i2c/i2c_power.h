// The I2C family's power-on and power-off steps, run by the power exports
// (api/power.h) on an open port.
#pragma once

namespace oru {

// The power-on steps, unless DriverState::externalPower is set (then none,
// and true at once): CmdModeA and a paced wait; CmdAssert and a poll of at
// most three 10 ms passes for the status line to go off; then either a clock
// pulse on the lines (i2cLineInit; both lines left high) or CmdModeE and a
// paced wait; then, with i2cAuxOff, CmdAuxOff in one write and a paced wait.
// Each paced wait is 3 passes of 10 ms. False when the status line is still
// on after the poll. Sleeps 30 to 120 ms in all.
bool I2cPowerOnSequence();

// The power-off steps: CmdProbe, then at most five passes that end as soon
// as the status line is on, each otherwise sleeping 100 ms and sending
// CmdProbe again. True when the status line is on at the end.
bool I2cPowerOffSequence();

}  // namespace oru
