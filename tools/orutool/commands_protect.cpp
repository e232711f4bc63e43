// protect: the protect register of a 93s part.
#include <istream>
#include <ostream>
#include <string>

#include "chip_mw.h"
#include "commands.h"
#include "errors.h"
#include "text.h"
#include "transfer.h"

namespace orutool {
namespace {

// What the register reads while cleared, as a byte address.
std::uint32_t AllOnes(const PartInfo& part) {
  return (((1u << part.addressBits) - 1) * 2) & 0xFFFF;
}

// "0x0040: bytes 0x0040..0x007f are write-protected". The register reads
// all ones while cleared, which is also the last word's address.
std::string DescribeRegister(const PartInfo& part, std::uint32_t value) {
  const std::uint32_t allOnes = AllOnes(part);
  if (value == allOnes)
    return Hex(value) + " (all ones): the register is cleared and nothing is write-protected; " +
           "a register set to the last word (" + Hex(value) + ".." + Hex(value + 1) +
           ") reads the same";
  if (value >= part.size) return Hex(value) + ": past the end, no byte is write-protected";
  return Hex(value) + ": bytes " + Hex(value) + ".." + Hex(part.size - 1) + " are write-protected";
}

// Asks on the terminal whether to lock; throws ToolError (usage) unless
// the answer is "yes" or --yes was given.
void ConfirmLock(const Context& context) {
  if (context.request.yes) return;
  const std::string part(context.request.part->name);
  if (!context.console.inTerminal)
    throw ToolError(kExitUsage, "locking the protect register of the " + part +
                                    " cannot be undone: confirm with --yes (standard input is "
                                    "no terminal to ask on); nothing was sent");
  context.console.err << "Lock the protect register of the " << part
                      << " for good? It cannot be undone. Type 'yes' to lock: " << std::flush;
  std::string answer;
  std::getline(context.console.in, answer);
  StopIfInterrupted("nothing was sent");
  if (answer != "yes")
    throw ToolError(kExitUsage, "not locked: the answer was not 'yes'; nothing was sent");
}

}  // namespace

int RunProtect(const Context& context) {
  const Request& request = context.request;
  const PartInfo& part = *request.part;
  if (!part.protect)
    throw ToolError(kExitUsage, "the " + std::string(part.name) +
                                    " has no protect register; the 93s parts have one");
  if (request.protect == ProtectAction::kSet &&
      (request.protectAddress >= part.size || request.protectAddress % 2 != 0)) {
    throw ToolError(kExitUsage, "protect set takes an even byte address of the " +
                                    std::string(part.name) + " (" + Hex(0) + ".." +
                                    Hex(part.size - 2) + "), not " + Hex(request.protectAddress));
  }
  if (request.protect == ProtectAction::kLock) ConfirmLock(context);

  std::unique_ptr<Chip> chip = OpenChip(context);
  auto& mw = dynamic_cast<MwChip&>(*chip);
  std::uint32_t value = 0;
  switch (request.protect) {
    case ProtectAction::kShow:
      value = mw.ProtectRegister();
      CloseChip(context, *chip);
      context.console.out << "protect register of the " << part.name << ": "
                          << DescribeRegister(part, value) << '\n';
      return kExitDone;
    case ProtectAction::kSet:
      mw.SetProtectRegister(request.protectAddress);
      value = mw.ProtectRegister();
      CloseChip(context, *chip);
      if (value != request.protectAddress)
        throw ToolError(kExitDevice, "the protect register of the " + std::string(part.name) +
                                         " reads " + Hex(value) + " after setting it to " +
                                         Hex(request.protectAddress) + ": is it locked?");
      context.Say("protect register set to " + DescribeRegister(part, value));
      return kExitDone;
    case ProtectAction::kClear:
      mw.ClearProtectRegister();
      value = mw.ProtectRegister();
      CloseChip(context, *chip);
      if (value != AllOnes(part))
        throw ToolError(kExitDevice, "the protect register of the " + std::string(part.name) +
                                         " reads " + Hex(value) +
                                         " after clearing it: is it locked?");
      context.Say("protect register cleared; it reads " + DescribeRegister(part, value));
      return kExitDone;
    case ProtectAction::kLock:
      mw.LockProtectRegister();
      CloseChip(context, *chip);
      context.Say("protect register of the " + std::string(part.name) +
                  " locked: it can no longer be changed");
      return kExitDone;
  }
  return kExitUsage;
}

}  // namespace orutool
