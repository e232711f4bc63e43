#include "sim/parts.h"

#include <array>

#include "parts/part_table.h"
#include "sim/parts/eeprom_24xx.h"
#include "sim/parts/eeprom_93xx.h"
#include "sim/vcd_trace.h"

namespace oru::sim {
namespace {

std::unique_ptr<Part> MakeEmptySocket(std::string_view, const PartOptions&, std::string&) {
  return std::make_unique<EmptySocket>();
}

// Every part the socket can hold, one row per name: the empty socket, then
// a row per part of the parts table, under its name. A 93-series part with
// an ORG pin takes org=. Held in place, without the heap: the first look-up
// fills it, and no later one allocates.
using PartKinds = std::array<PartKind, parts::kPartCount + 1>;

PartKinds MakePartKinds() {
  PartKinds kinds{};
  kinds[0] = {"none", {}, MakeEmptySocket};
  std::size_t row = 1;
  for (const parts::Part& part : parts::Table()) {
    if (part.bus == parts::Bus::kI2c) {
      kinds[row++] = {part.name, kEeprom24xxKeys, Eeprom24xx::Make};
    } else {
      kinds[row++] = {part.name,
                      part.orgPin ? std::span<const std::string_view>(kEeprom93cKeys)
                                  : std::span<const std::string_view>(kEeprom93sKeys),
                      MakeEeprom93xx};
    }
  }
  return kinds;
}

}  // namespace

void BadOption(const PartOption& option, std::string& problem) {
  problem = "bad value for " + option.key + ": '" + option.value + "'";
}

void UnusableImage(const std::string& path, std::size_t bytes, std::string& problem) {
  problem = "image '" + path + "' is unreadable or not " + std::to_string(bytes) + " bytes";
}

const PartKind* FindPartKind(std::string_view name) {
  static const PartKinds kinds = MakePartKinds();
  for (const PartKind& kind : kinds)
    if (kind.name == name) return &kind;
  return nullptr;
}

void Part::Trace(int index, bool level, std::uint64_t nowUs) {
  if (trace_ != nullptr) trace_->Change(traceBase_ + index, level, nowUs);
}

void EmptySocket::Drive(const Pins& pins, std::uint64_t) { data_ = pins.data; }

bool EmptySocket::DataIn(std::uint64_t) { return data_; }

}  // namespace oru::sim
