#include "commands/context.h"

#include <ostream>

#include "commands/commands.h"
#include "commands/part_check.h"
#include "commands/power_on.h"
#include "oruchip/transfer.h"
#include "os/port_name.h"
#include "terminal/messages.h"

namespace orutool {

void Context::Say(const std::string& text) const {
  if (!request.quiet) console.err << text << '\n' << std::flush;
}

void Context::Detail(const std::string& text) const {
  if (request.verbose && !request.quiet) console.err << text << '\n' << std::flush;
}

void Context::Warn(const std::string& text) const {
  if (!request.quiet) console.err << "orutool: warning: " << text << '\n' << std::flush;
}

std::unique_ptr<Chip> OpenChip(const Context& context, Access access) {
  const int port = context.request.link.port;
  context.Detail("powering on the " + std::string(context.request.part->name) + " on " +
                 DescribePort(port, PortDeviceName(port), PortNameFromEnvironment(port)) +
                 (context.request.link.externalPower ? ", external power" : ""));
  std::unique_ptr<Chip> chip =
      PowerOnChip(*context.request.part, context.request.link, context.console.nowUs);
  StopIfInterrupted("powering on");
  CheckPart(context, chip->part(), access);
  return chip;
}

void CloseChip(const Context& context, Chip& chip) {
  if (!chip.PowerOff()) {
    context.Warn("the programmer did not confirm the power-off on its status line");
    return;
  }
  context.Detail("powered off");
}

std::string UnitName(const PartInfo& part) {
  if (part.bus == Bus::kI2c) return "page";
  return part.byteOrg ? "byte" : "word";
}

}  // namespace orutool
