// protect: the protect register of a 93s part.
#include <istream>
#include <ostream>
#include <string>

#include "commands/commands.h"
#include "oruchip/chip_mw.h"
#include "oruchip/errors.h"
#include "oruchip/parts.h"
#include "oruchip/text.h"
#include "oruchip/transfer.h"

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

// The parts of the same width that have no register, which a part in the
// socket may be when its register read cannot tell: "93c06 or 93c46x16".
std::string AlikeWithoutRegister(const PartInfo& part) {
  std::string names;
  for (const PartInfo& other : Parts()) {
    if (other.bus != Bus::kMicrowire || other.protect || other.byteOrg ||
        MwSetupAddressBits(other) != MwSetupAddressBits(part))
      continue;
    names += (names.empty() ? "" : " or ") + std::string(other.name);
  }
  return names.empty() ? "a part without one" : names;
}

// The register read, and whether a part without a register could have
// given it: such a part takes the read for a READ of word 0, which is read
// as well to compare.
struct RegisterReading {
  std::uint32_t value = 0;  // as a byte address
  bool certain = false;     // no part without a register gives it
};

RegisterReading ReadRegister(MwChip& chip) {
  RegisterReading reading;
  reading.value = chip.ProtectRegister();
  reading.certain = reading.value != chip.RegisterReadAlias();
  return reading;
}

// "the part in the socket answers the register read with 0x007e, as a
// 93c46x16 (no register) does from its word 0: which it is cannot be told;
// taken for a 93c46x16". Ends without a full stop.
std::string CannotTell(const PartInfo& part, std::uint32_t value) {
  const std::string alike = AlikeWithoutRegister(part);
  return "the part in the socket answers the register read with " + Hex(value) + ", as a " + alike +
         " (no protect register) does from its word 0, so whether it has a register " +
         "cannot be told; it is taken for a " + alike;
}

// A register command that changes memory on a part without a register: its
// PRCLEAR is an ERASE of the last word there, its PRWRITE a WRITE left
// without data. Harmless on such a part only while that word reads erased.
bool HarmlessWithoutRegister(MwChip& chip) {
  const PartInfo& part = chip.part();
  std::uint8_t word[2] = {0, 0};
  chip.Read(part.size - 2, word);
  return word[0] == 0xFF && word[1] == 0xFF;
}

[[noreturn]] void RefuseGuess(const Context& context, Chip& chip, const std::string& why) {
  CloseChip(context, chip);
  throw ToolError(kExitDevice, why);
}

// Sets or clears the register on a part whose reading could not tell
// whether it has one, where that is harmless to a part without one, and
// checks from the reading afterwards that it took. want is what the
// register must read after it.
void TryOnGuess(const Context& context, MwChip& chip, const RegisterReading& before,
                std::uint32_t want) {
  const PartInfo& part = chip.part();
  const std::string action = context.request.protect == ProtectAction::kSet ? "set" : "clear";
  const std::string alike = AlikeWithoutRegister(part);
  if (want == before.value)
    RefuseGuess(
        context, chip,
        CannotTell(part, before.value) +
            (action == "clear" ? "; were it a " + std::string(part.name) +
                                     ", its register would read cleared already"
                               : "; a register set to " + Hex(want) +
                                     " reads the same, so whether the set took could not be told") +
            "; nothing was sent");
  if (!HarmlessWithoutRegister(chip))
    RefuseGuess(context, chip,
                CannotTell(part, before.value) + ", on which the register sequence would " +
                    "erase the last word (" + Hex(part.size - 2) + "), which holds data; " +
                    "nothing was sent");
  if (context.request.protect == ProtectAction::kSet)
    chip.SetProtectRegister(context.request.protectAddress);
  else
    chip.ClearProtectRegister();
  const RegisterReading after = ReadRegister(chip);
  if (after.value != want || !after.certain)
    RefuseGuess(context, chip,
                "the protect register did not take the " + action + ": the part in the socket " +
                    "still reads " + Hex(after.value) + ", what a " + alike +
                    " gives from its word 0, so it has no protect register (or one that is " +
                    "locked); nothing on it changed");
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
  // Whether the part has a register at all is found before anything is
  // sent that would change a part without one.
  const RegisterReading reading = ReadRegister(mw);
  std::uint32_t value = 0;
  switch (request.protect) {
    case ProtectAction::kShow:
      if (!reading.certain)
        RefuseGuess(context, *chip,
                    CannotTell(part, reading.value) + ". Were it a " + std::string(part.name) +
                        ", the register would read " + DescribeRegister(part, reading.value));
      CloseChip(context, *chip);
      context.console.out << "protect register of the " << part.name << ": "
                          << DescribeRegister(part, reading.value) << '\n';
      return kExitDone;
    case ProtectAction::kSet:
      if (!reading.certain) {
        TryOnGuess(context, mw, reading, request.protectAddress);
        CloseChip(context, *chip);
        context.Say("protect register set to " + DescribeRegister(part, request.protectAddress));
        return kExitDone;
      }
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
      if (!reading.certain) {
        TryOnGuess(context, mw, reading, AllOnes(part));
        CloseChip(context, *chip);
        context.Say("protect register cleared; it reads " + DescribeRegister(part, AllOnes(part)));
        return kExitDone;
      }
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
      // Cannot be undone, and cannot be checked afterwards: never on a
      // guess, --force or not.
      if (!reading.certain)
        RefuseGuess(context, *chip,
                    CannotTell(part, reading.value) +
                        "; not locked, nothing was sent. A register set to an address whose " +
                        "reading differs from the top bits of word 0 tells them apart");
      mw.LockProtectRegister();
      CloseChip(context, *chip);
      context.Say("protect register of the " + std::string(part.name) +
                  " locked: it can no longer be changed");
      return kExitDone;
  }
  CloseChip(context, *chip);
  return kExitUsage;
}

}  // namespace orutool
