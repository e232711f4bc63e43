// identify, and the same check before every command that names a part.
#include <oruapi.h>

#include <ostream>

#include "commands.h"
#include "errors.h"
#include "identify.h"
#include "link_diagnosis.h"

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
    identity = i2c ? IdentifyI2c(link.externalPower, link.addressPins, context.console.nowUs)
                   : IdentifyMw(link.externalPower);
  } catch (...) {
    i2c ? I2cPowerOff() : MwPowerOff();
    throw;
  }
  if ((i2c ? I2cPowerOff() : MwPowerOff()) != 1)
    context.Warn("the programmer did not confirm the power-off on its status line");
  context.Detail(std::string(i2c ? "I2C: " : "Microwire: ") + identity.found);
  return identity;
}

// "it fits -p 24c02", or that no part of the table does.
std::string Fitting(const Identity& identity) {
  if (identity.parts.empty()) return "no part orutool knows fits";
  std::string names;
  for (const PartInfo* part : identity.parts)
    names += (names.empty() ? "-p " : " or -p ") + std::string(part->name);
  return "it fits " + names +
         (identity.contentSilent ? " (which of them, its content cannot tell)" : "");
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
    if (identity.contentSilent) out << " (cannot tell which: the content is uniform)";
    out << '\n';
  }
  out << std::flush;
  return kExitDone;
}

void CheckIdentity(const Context& context, Chip& chip) {
  const PartInfo& part = chip.part();
  const bool externalPower = context.request.link.externalPower;
  const Identity identity =
      part.bus == Bus::kI2c
          ? IdentifyI2c(externalPower, context.request.link.addressPins, context.console.nowUs)
          : IdentifyMw(externalPower);
  SetUp(part, externalPower);
  context.Detail(
      "the chip " + identity.found + ": " +
      (identity.parts.empty() ? "no part orutool knows" : "fits " + PartNames(identity.parts)));
  if (Fits(identity, part)) return;
  // --force cannot help where nothing answers.
  if (!identity.answered)
    throw ToolError(kExitDevice, "no " + std::string(part.name) + " answers: " + identity.found +
                                     ". Nothing was written");
  throw ToolError(kExitDevice, "the chip in the socket is no " + std::string(part.name) + ": it " +
                                   identity.found + "; " + Fitting(identity) +
                                   ". Nothing was written; --force goes ahead anyway");
}

}  // namespace orutool
