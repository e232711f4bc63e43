// The Microwire power sequences, run on an open link by the power exports
// (api/power.h).
#pragma once

namespace oru {

// The mode command (CmdModeE in 8-bit organisation whatever externalPower
// says; CmdModeA in 16-bit organisation unless externalPower is set), 3 x
// (pump, 10 ms), then a select, 20 ms and a release. True when the
// programmer confirmed both the select and the release.
bool MwPowerOnSequence();

// MwPowerOnSequence, then, with mwProtectSupport set, the auxiliary output
// (the part's PRE pin) switched off. The power-on steps of MwPowerOn.
bool MwPowerOnSteps();

// A release, then 5 x (pump, 100 ms, CmdProbe); the echoes are not read.
// True when the release was confirmed.
bool MwPowerOffSequence();

}  // namespace oru
