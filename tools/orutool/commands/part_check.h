// The check before every command that names a part: what the bus shows of
// the chip in the socket against the part named, told with reads that
// cannot write it.
#pragma once

#include "commands/context.h"

namespace orutool {

// Checks chip's part (powered on, the link open) against what answers, and
// leaves the library set up for it. Throws ToolError (device) with nothing
// written when no part answers, or, unless --force, when the bus shows
// another part (address width, block-select answers, Microwire address
// bits). A part named with two memory address bytes is read with two only
// once reads with one have shown that the chip takes two; where its content
// cannot show it (uniform, or rolling over as a part taking one address
// byte rolls over), a command that writes anyway, or --force, tells it with
// a read that a part taking one takes as a write of its own byte 0 onto
// itself; a command that only reads refuses then. Content never refuses
// the part named: its size is left to the command.
void CheckPart(const Context& context, const PartInfo& part, Access access);

}  // namespace orutool
