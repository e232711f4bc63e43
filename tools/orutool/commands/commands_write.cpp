// write, erase and verify: a file (or 0xFF) onto the chip, and the chip
// compared with a file.
#include <sys/stat.h>

#include <algorithm>

#include "commands/commands.h"
#include "oruchip/chip_mw.h"
#include "oruchip/errors.h"
#include "oruchip/text.h"
#include "oruchip/transfer.h"
#include "os/file_io.h"
#include "os/os.h"
#include "terminal/progress.h"

namespace orutool {
namespace {

// The request's file, decoded and laid over the part. Throws ToolError
// (usage) when it cannot be read, is malformed, empty or too large.
ChipImage LoadFile(const Context& context) {
  const Request& request = context.request;
  const std::string name = request.file == "-" ? "standard input" : request.file;
  // A raw file holds at most the part; a text file a few dozen characters
  // for each byte of it. A file shows its format only once read: HEX and
  // S-records are known by their content whatever the name, the extension
  // decides the rest; --format overrides both.
  const PartInfo& part = *request.part;
  const std::uint32_t offset = request.offset.value_or(0);
  const std::uint64_t rawLimit = part.size - offset;
  const std::uint64_t textLimit = std::uint64_t{part.size} * 64 + 65536;
  const std::optional<Format> named = request.format;
  const std::optional<Format> byName =
      request.file == "-" ? std::nullopt : std::optional(FormatOfPath(request.file));
  const std::optional<Format> expected = named ? named : byName;
  // Read as far as the format expected may go, and on only when the
  // content shows a text format.
  std::string content = ReadInputFile(request.file, context.console,
                                      expected && expected != Format::kRaw ? textLimit : rawLimit);
  Format format = named.value_or(FormatOfContent(content));
  if (!named && format == Format::kRaw) format = byName.value_or(Format::kRaw);
  if (format != Format::kRaw && !(expected && expected != Format::kRaw) &&
      content.size() > rawLimit) {
    // Standard input goes on where it stopped; a file is read again whole.
    if (request.file == "-")
      content += ReadInputFile(request.file, context.console, textLimit - content.size());
    else
      content = ReadInputFile(request.file, context.console, textLimit);
  }
  const bool raw = format == Format::kRaw;
  const std::uint64_t limit = raw ? rawLimit : textLimit;
  if (content.size() > limit) {
    if (!raw)
      throw ToolError(kExitUsage, name + " is larger than the " + std::string(part.name) + ": no " +
                                      std::string(FormatTitle(format)) +
                                      " file for it is that long");
    if (offset == 0)
      throw ToolError(kExitUsage, name + " is larger than the " + std::string(part.name) + " (" +
                                      std::to_string(part.size) + " bytes)");
    // It may fit the part, but not from the offset on.
    struct stat info = {};
    const bool sized =
        request.file != "-" && stat(request.file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const std::string holds = sized ? CountOf(static_cast<std::uint64_t>(info.st_size), "byte")
                                    : "more than " + CountOf(limit, "byte");
    throw ToolError(kExitUsage, name + " holds " + holds + ", but from --offset " + Hex(offset) +
                                    " the " + std::string(part.name) + " (" +
                                    std::to_string(part.size) + " bytes) has room for " +
                                    std::to_string(limit));
  }
  FileImage file;
  try {
    file = Decode(format, content);
  } catch (const FormatError& error) {
    throw ToolError(kExitUsage,
                    name + " (" + std::string(FormatTitle(format)) + "): " + error.what());
  }
  if (file.ByteCount() == 0) throw ToolError(kExitUsage, name + " holds no data");
  ChipImage image = LayOver(file, request.offset.value_or(0), *request.part, name);
  context.Detail(name + ": " + CountOf(image.UsedCount(), "byte") + " (" +
                 std::string(FormatTitle(format)) + ")");
  const std::uint32_t end = request.offset.value_or(0) + image.UsedCount();
  if (format == Format::kRaw && request.command == Command::kWrite &&
      (request.offset.value_or(0) > 0 || end < request.part->size))
    context.Warn(name + " holds " + CountOf(image.UsedCount(), "byte") + ", the " +
                 std::string(request.part->name) + " " + std::to_string(request.part->size) +
                 ": only " + Hex(request.offset.value_or(0)) + ".." + Hex(end - 1) +
                 " is written, the rest keeps its content");
  return image;
}

// Reads back the units image touches and lists where the chip differs.
std::vector<Mismatch> ReadBack(const Context& context, Chip& chip, const ChipImage& image) {
  const std::uint32_t unit = chip.part().pageSize;
  const std::vector<bool> touched = UnitsTouched(image, unit);
  const auto units = static_cast<std::uint64_t>(std::count(touched.begin(), touched.end(), true));
  std::vector<std::uint8_t> readback(chip.part().size);
  Progress progress(context.console, context.ProgressShown(), "verify", units * unit);
  ReadUnits(chip, touched, unit, readback, progress);
  progress.Finish();
  return Compare(image, readback);
}

// "the 24c02 differs from x.bin in 3 of 256 bytes:" and the list. A chip
// that gave back nothing but 0xff is most likely not there at all: a
// Microwire transfer cannot tell an empty socket from an erased part.
[[noreturn]] void ThrowMismatches(const std::string& what, const std::vector<Mismatch>& mismatches,
                                  std::uint32_t compared) {
  std::string list = ListMismatches(mismatches);
  list.pop_back();
  const bool allErased = std::all_of(mismatches.begin(), mismatches.end(),
                                     [](const Mismatch& m) { return m.found == 0xFF; });
  const std::string hint = allErased && mismatches.size() > 1
                               ? "\n(every byte read back 0xff: is the part in the socket?)"
                               : "";
  throw ToolError(kExitDevice, what + " in " + std::to_string(mismatches.size()) + " of " +
                                   CountOf(compared, "byte") + ":\n" + list + hint);
}

// A 93s part ignores writes at and above its protect register: refuses a
// plan that reaches there, before anything is written, saying which range
// is protected.
void RefuseProtectedWrites(const Context& context, MwChip& chip, const WritePlan& plan) {
  const PartInfo& part = chip.part();
  const std::uint32_t from = chip.ProtectRegister();
  const std::uint32_t allOnes = (((1u << part.addressBits) - 1) * 2) & 0xFFFF;
  if (from == allOnes || from >= part.size) return;  // cleared (or the last word only)
  for (const WriteFrame& frame : plan.frames) {
    const std::uint32_t end = frame.address + static_cast<std::uint32_t>(frame.bytes.size());
    if (end <= from) continue;
    CloseChip(context, chip);
    throw ToolError(kExitDevice, "bytes " + Hex(from) + ".." + Hex(part.size - 1) + " of the " +
                                     std::string(part.name) +
                                     " are write-protected by its protect register, and the "
                                     "write reaches " +
                                     Hex(std::max(frame.address, from)) +
                                     "; nothing was written ('orutool protect -p " +
                                     std::string(part.name) + " clear' lifts it)");
  }
}

// Writes image with the chip read first, only what differs, and a verify.
int WriteImage(const Context& context, const ChipImage& image, const std::string& source) {
  const Request& request = context.request;
  const PartInfo& part = *request.part;
  const std::uint32_t unit = part.pageSize;
  const std::string unitName = UnitName(part);
  std::unique_ptr<Chip> chip = OpenChip(context, Access::kWrite);

  std::vector<std::uint8_t> current(part.size, 0xFF);
  std::vector<bool> first = UnitsToReadFirst(image, unit, request.force);
  const bool backup = !request.backup.empty();
  if (backup) first.assign(first.size(), true);  // the whole chip, for the backup
  const auto firstUnits = static_cast<std::uint64_t>(std::count(first.begin(), first.end(), true));
  if (firstUnits > 0) {
    context.Detail("reading the " + CountOf(firstUnits, unitName) + " the write touches");
    Progress progress(context.console, context.ProgressShown(), "read", firstUnits * unit);
    ReadUnits(*chip, first, unit, current, progress);
    progress.Finish();
  }
  if (backup) {
    const Format format = FormatOfPath(request.backup);
    WriteOutputFile(request.backup, Encode(format, 0, current), context.console);
    context.Say("saved the " + std::string(part.name) + " as it was into " + request.backup + " (" +
                std::string(FormatTitle(format)) + ")");
  }

  const WritePlan plan = PlanWrite(part, image, current, request.force, chip->WriteChunk());
  context.Detail(CountOf(plan.unitsToWrite, unitName) + " to write, " +
                 std::to_string(plan.unitsMatching) + " already matching, in " +
                 CountOf(plan.frames.size(), "write"));
  if (part.protect) RefuseProtectedWrites(context, dynamic_cast<MwChip&>(*chip), plan);
  std::uint64_t bytes = 0;
  for (const WriteFrame& frame : plan.frames) bytes += frame.bytes.size();
  Progress progress(context.console, context.ProgressShown(), "write", bytes);
  WriteFrames(*chip, plan, progress);
  progress.Finish();

  std::string verified = "not verified (--no-verify)";
  if (request.verifyAfterWrite) {
    const std::vector<Mismatch> mismatches = ReadBack(context, *chip, image);
    if (!mismatches.empty()) {
      CloseChip(context, *chip);
      ThrowMismatches(
          "verify failed: after writing, the " + std::string(part.name) + " differs from " + source,
          mismatches, image.UsedCount());
    }
    verified = "verified " + CountOf(image.UsedCount(), "byte");
  }
  CloseChip(context, *chip);
  context.Say("wrote " + CountOf(plan.unitsToWrite, unitName) + " of the " +
              std::string(part.name) + " (" + std::to_string(plan.unitsMatching) +
              " already matched " + source + "); " + verified);
  return kExitDone;
}

}  // namespace

int RunWrite(const Context& context) {
  const ChipImage image = LoadFile(context);
  const std::string& backup = context.request.backup;
  if (!backup.empty()) {
    // Compared as files, not as names: "./x.bin", a symlink or a hard link
    // to the file to write would otherwise have the chip's old content
    // replace the new data before it is written.
    if (backup == "-" || (context.request.file != "-" && SameFile(backup, context.request.file)))
      throw ToolError(kExitUsage,
                      "--backup needs a file of its own: '" + backup + "' is " +
                          (backup == "-" ? std::string("standard output")
                                         : "the file to write, " + context.request.file));
    CheckOutputFile(backup);
  }
  const std::string& file = context.request.file;
  return WriteImage(context, image, file == "-" ? "standard input" : file);
}

int RunErase(const Context& context) {
  const Request& request = context.request;
  const std::uint32_t offset = request.offset.value_or(0);
  const std::uint32_t length = request.length.value_or(request.part->size - offset);
  return WriteImage(context, Fill(*request.part, offset, length, 0xFF), "0xff");
}

int RunVerify(const Context& context) {
  const Request& request = context.request;
  const ChipImage image = LoadFile(context);
  const std::string source = request.file == "-" ? "standard input" : request.file;
  std::unique_ptr<Chip> chip = OpenChip(context);
  const std::vector<Mismatch> mismatches = ReadBack(context, *chip, image);
  CloseChip(context, *chip);
  if (!mismatches.empty())
    ThrowMismatches("the " + std::string(request.part->name) + " differs from " + source,
                    mismatches, image.UsedCount());
  context.Say("the " + std::string(request.part->name) + " matches " + source + " (" +
              CountOf(image.UsedCount(), "byte") + ")");
  return kExitDone;
}

}  // namespace orutool
