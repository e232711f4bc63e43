// parts and check: the part database, and whether a programmer answers.
#include <oruapi.h>

#include <cstdio>
#include <ostream>

#include "commands.h"
#include "errors.h"
#include "link_diagnosis.h"
#include "messages.h"
#include "port_name.h"

namespace orutool {

namespace {

// One row of the parts table, without trailing blanks.
std::string PartsRow(const char* part, const char* bus, const std::string& bytes, const char* org,
                     const std::string& addressing, const std::string& page,
                     const std::string& cycle, const std::string& notes) {
  char line[160];
  std::snprintf(line, sizeof line, "%-9s %-9s %5s  %-3s  %-22s %4s  %-11s %s", part, bus,
                bytes.c_str(), org, addressing.c_str(), page.c_str(), cycle.c_str(), notes.c_str());
  std::string row = line;
  row.erase(row.find_last_not_of(' ') + 1);
  return row + '\n';
}

}  // namespace

int RunParts(const Context& context) {
  std::ostream& out = context.console.out;
  out << PartsRow("PART", "BUS", "BYTES", "ORG", "ADDRESSING", "PAGE", "WRITE CYCLE", "NOTES");
  for (const PartInfo& part : Parts()) {
    const bool i2c = part.bus == Bus::kI2c;
    std::string notes;
    if (part.protect) notes = "protect register";
    if (!i2c && !part.byteOrg && !part.protect)
      notes = "also '" + std::string(part.name.substr(0, 5)) + "'";
    out << PartsRow(std::string(part.name).c_str(), i2c ? "I2C" : "Microwire",
                    std::to_string(part.size), part.byteOrg || i2c ? "x8" : "x16",
                    DescribeAddressing(part), i2c ? std::to_string(part.pageSize) : "-",
                    std::to_string(part.writeCycleMs) + " ms", notes);
  }
  out << std::flush;
  return kExitDone;
}

int RunCheck(const Context& context) {
  const int port = context.request.link.port;
  const std::string where = DescribePort(port, PortDeviceName(port), PortNameFromEnvironment(port));
  context.Detail("probing " + where);
  // External power: the power-on opens the link and probes, and sends
  // nothing to the part.
  I2cSetup(0, 1, 0, 0);
  if (I2cPowerOn(port) != 1) throw ToolError(kExitDevice, LinkFailureMessage(port));
  const bool stillAnswers = OruCheck(port) == 1;
  const bool closed = I2cPowerOff() == 1;
  if (!stillAnswers)
    throw ToolError(kExitDevice, "the programmer on " + where +
                                     " answered the first probe but not the second: a loose "
                                     "cable or a second program on the port?");
  if (!closed)
    context.Warn("the programmer did not confirm the end of the link on its status line");
  if (!context.request.quiet) context.console.out << "a programmer answers on " << where << '\n';
  return kExitDone;
}

}  // namespace orutool
