// What every command works with: the request, the console, and how it
// speaks to the user.
#pragma once

#include <memory>
#include <string>

#include "chip.h"
#include "console.h"
#include "request.h"
#include "text.h"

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

// Powers the requested part on (see PowerOnChip), telling the step when
// verbose, and unless --force checks that the chip is the part named
// (CheckIdentity).
std::unique_ptr<Chip> OpenChip(const Context& context);

// Powers chip off; warns when the programmer did not confirm it.
void CloseChip(const Context& context, Chip& chip);

// "page" on I2C, "word" on a x16 Microwire part, "byte" on a x8 one.
std::string UnitName(const PartInfo& part);

}  // namespace orutool
