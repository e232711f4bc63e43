// What every command works with: the request, the console, and how it
// speaks to the user.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/request.h"
#include "oruchip/chip.h"
#include "oruchip/text.h"
#include "terminal/console.h"

namespace orutool {

struct Context {
  const Request& request;  // the parsed command line
  Console& console;        // streams and clock

  // A summary line on standard error, unless quiet.
  void Say(const std::string& text) const;
  // A step on standard error, when verbose.
  void Detail(const std::string& text) const;
  // A warning on standard error, unless quiet.
  void Warn(const std::string& text) const;
  // Whether progress bars may be drawn (quiet draws none).
  bool ProgressShown() const { return !request.quiet; }
};

// What a command does to the chip: the part check may make a part that is
// not the one named program a byte with the value it holds only in a
// command that writes anyway.
enum class Access : std::uint8_t { kRead, kWrite };

// Powers the requested part on (see PowerOnChip), telling the step when
// verbose, and checks the chip against the part named (CheckPart).
std::unique_ptr<Chip> OpenChip(const Context& context, Access access = Access::kRead);

// Powers chip off; warns when the programmer did not confirm it.
void CloseChip(const Context& context, Chip& chip);

// "page" on I2C, "word" on a x16 Microwire part, "byte" on a x8 one.
std::string UnitName(const PartInfo& part);

}  // namespace orutool
