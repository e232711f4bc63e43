// read, dump and blank: the chip read out, into a file, onto the terminal or
// against 0xFF.
#include <algorithm>
#include <ostream>

#include "commands/commands.h"
#include "oruchip/errors.h"
#include "oruchip/text.h"
#include "oruchip/transfer.h"
#include "os/file_io.h"
#include "terminal/hexdump.h"
#include "terminal/progress.h"

namespace orutool {
namespace {

struct Range {
  std::uint32_t offset;  // first byte
  std::uint32_t length;  // bytes
};

// --offset and --length, checked against the part by the command line.
Range RequestedRange(const Request& request) {
  const std::uint32_t offset = request.offset.value_or(0);
  return {offset, request.length.value_or(request.part->size - offset)};
}

std::string DescribeRange(Range range) {
  return Hex(range.offset) + ".." + Hex(range.offset + range.length - 1);
}

// Whether a larger part is addressed as part is, so that only the content
// can tell them apart.
bool LargerAlikeExists(const PartInfo& part) {
  for (const PartInfo& other : Parts())
    if (other.bus == part.bus && other.size > part.size &&
        other.addressBytes == part.addressBytes && other.blockBits == part.blockBits &&
        other.noPins == part.noPins && other.addressBits == part.addressBits &&
        other.byteOrg == part.byteOrg)
      return true;
  return false;
}

// After a read of the whole chip as a part that a larger one is addressed
// like: warns when the content goes on past the part's end, which proves
// the chip larger (a part of that size would show its start again there).
void WarnWhenLarger(const Context& context, Chip& chip, const std::vector<std::uint8_t>& whole) {
  const PartInfo& part = chip.part();
  if (!LargerAlikeExists(part)) return;
  std::vector<std::uint8_t> past(std::min<std::size_t>(16, whole.size()));
  chip.Read(part.size, past);
  if (std::equal(past.begin(), past.end(), whole.begin())) return;
  context.Warn("the chip holds more than a " + std::string(part.name) +
               ": its content goes on past " + Hex(part.size) + ", so only its first " +
               CountOf(part.size, "byte") + " were read ('orutool identify' tells its size)");
}

// Powers on, reads the range with a progress bar, powers off. keepBar
// leaves the finished bar on its line; else it is erased (the dump follows).
std::vector<std::uint8_t> ReadChip(const Context& context, Range range, bool keepBar = true) {
  std::unique_ptr<Chip> chip = OpenChip(context);
  Progress progress(context.console, context.ProgressShown(), "read", range.length);
  std::vector<std::uint8_t> bytes = ReadRange(*chip, range.offset, range.length, progress);
  if (keepBar)
    progress.Finish();
  else
    progress.Clear();
  if (range.offset == 0 && range.length == chip->part().size) WarnWhenLarger(context, *chip, bytes);
  CloseChip(context, *chip);
  return bytes;
}

// The smallest power-of-two period below the chip's size at which bytes
// repeat exactly, or 0; uniform content (which repeats at any period) gives 0.
std::uint32_t RepeatPeriod(const std::vector<std::uint8_t>& bytes) {
  if (std::all_of(bytes.begin(), bytes.end(), [&](std::uint8_t b) { return b == bytes[0]; }))
    return 0;
  for (std::uint32_t period = 16; period < bytes.size(); period *= 2) {
    if (bytes.size() % period == 0 &&
        std::equal(bytes.begin() + period, bytes.end(), bytes.begin()))
      return period;
  }
  return 0;
}

}  // namespace

int RunRead(const Context& context) {
  const Request& request = context.request;
  const Range range = RequestedRange(request);
  const Format format = request.format.value_or(FormatOfPath(request.file));
  CheckOutputFile(request.file);
  if (request.file == "-" && format == Format::kRaw && context.console.outTerminal &&
      !request.force)
    throw ToolError(kExitUsage,
                    "standard output is a terminal, and the chip's bytes would go there raw: "
                    "give a FILE, pipe it (| xxd), use --format ihex, or --force");
  const std::vector<std::uint8_t> bytes = ReadChip(context, range);
  WriteOutputFile(request.file, Encode(format, range.offset, bytes), context.console);
  if (range.offset == 0 && range.length == request.part->size) {
    if (const std::uint32_t period = RepeatPeriod(bytes)) {
      context.Warn("the content repeats every " + std::to_string(period) +
                   " bytes: the part may be a smaller one that ignores the higher address bits "
                   "('orutool identify')");
    }
  }
  context.Say("read " + CountOf(range.length, "byte") + " (" + DescribeRange(range) + ") of the " +
              std::string(request.part->name) + " into " +
              (request.file == "-" ? std::string("standard output") : request.file) + " (" +
              std::string(FormatTitle(format)) + ")");
  return kExitDone;
}

int RunDump(const Context& context) {
  const Range range = RequestedRange(context.request);
  const std::vector<std::uint8_t> bytes = ReadChip(context, range, false);
  context.console.out << HexDump(range.offset, bytes) << std::flush;
  return kExitDone;
}

int RunBlank(const Context& context) {
  const Request& request = context.request;
  const Range range = RequestedRange(request);
  const std::vector<std::uint8_t> bytes = ReadChip(context, range);
  ChipImage erased = Fill(*request.part, range.offset, range.length, 0xFF);
  std::vector<std::uint8_t> chip(request.part->size, 0xFF);
  std::copy(bytes.begin(), bytes.end(), chip.begin() + range.offset);
  const std::vector<Mismatch> mismatches = Compare(erased, chip);
  if (!mismatches.empty()) {
    std::string list = ListMismatches(mismatches);
    list.pop_back();
    throw ToolError(kExitDevice, "the " + std::string(request.part->name) +
                                     " is not blank: " + std::to_string(mismatches.size()) +
                                     " of " + CountOf(range.length, "byte") + " (" +
                                     DescribeRange(range) + ") are not 0xff:\n" + list);
  }
  context.Say("the " + std::string(request.part->name) + " is blank (" + DescribeRange(range) +
              " all 0xff)");
  return kExitDone;
}

}  // namespace orutool
