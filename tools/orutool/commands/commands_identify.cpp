// identify: which part is in the socket.
#include <oruapi.h>

#include <ostream>

#include "commands/commands.h"
#include "commands/link_diagnosis.h"
#include "oruchip/errors.h"
#include "oruchip/identify.h"
#include "oruchip/text.h"

namespace orutool {
namespace {

// The shape a bare power-on uses: the first part of bus in the table in the
// plain organisation (x16 on Microwire, ORG open) without a protect register.
const PartInfo& FirstPartOf(Bus bus) {
  for (const PartInfo& part : Parts())
    if (part.bus == bus && !part.byteOrg && !part.protect) return part;
  return Parts().front();
}

// Powers bus on, identifies what answers and powers off again.
Identity IdentifyOn(const Context& context, Bus bus) {
  const LinkOptions& link = context.request.link;
  const PartInfo& shape = FirstPartOf(bus);
  SetUp(shape, link.externalPower);
  const bool i2c = bus == Bus::kI2c;
  if ((i2c ? I2cPowerOn(link.port) : MwPowerOn(link.port)) != 1)
    ThrowPowerOnFailure(shape, link.port);
  Identity identity;
  try {
    identity =
        i2c ? IdentifyI2c(link.externalPower, link.addressPins) : IdentifyMw(link.externalPower);
  } catch (...) {
    i2c ? I2cPowerOff() : MwPowerOff();
    throw;
  }
  if ((i2c ? I2cPowerOff() : MwPowerOff()) != 1)
    context.Warn("the programmer did not confirm the power-off on its status line");
  context.Detail(std::string(i2c ? "I2C: " : "Microwire: ") + identity.found);
  return identity;
}

}  // namespace

int RunIdentify(const Context& context) {
  Identity identity = IdentifyOn(context, Bus::kI2c);
  if (!identity.answered) {
    const std::string i2c = identity.found;
    identity = IdentifyOn(context, Bus::kMicrowire);
    if (!identity.answered)
      throw ToolError(kExitDevice, "no part answers: " + i2c + "; " + identity.found);
  }
  std::ostream& out = context.console.out;
  out << "found: a part that " << identity.found << '\n';
  if (identity.parts.empty()) {
    out << "parts: none that orutool knows\n";
  } else {
    out << "parts: " << PartNames(identity.parts);
    if (identity.contentSilent)
      out << " (cannot tell which: the content is uniform)";
    else if (identity.repeatsAt != 0)
      out << " (its content repeats at " << Hex(identity.repeatsAt) << ": most likely a "
          << LikelyParts(identity) << ')';
    out << '\n';
  }
  out << std::flush;
  return kExitDone;
}

}  // namespace orutool
