#include "sim/parts.h"

#include "sim/parts/eeprom_24xx.h"
#include "sim/parts/eeprom_93xx.h"
#include "sim/vcd_trace.h"

namespace oru::sim {
namespace {

std::unique_ptr<Part> MakeEmptySocket(std::string_view, const PartOptions&, std::string&) {
  return std::make_unique<EmptySocket>();
}

// Every part the socket can hold, one row per name.
const PartKind kPartKinds[] = {
    {"none", {}, MakeEmptySocket},
    {"24c00", kEeprom24xxKeys, Eeprom24xx::Make},
    {"24c01", kEeprom24xxKeys, Eeprom24xx::Make},
    {"24c02", kEeprom24xxKeys, Eeprom24xx::Make},
    {"24c04", kEeprom24xxKeys, Eeprom24xx::Make},
    {"24c08", kEeprom24xxKeys, Eeprom24xx::Make},
    {"24c16", kEeprom24xxKeys, Eeprom24xx::Make},
    {"24c32", kEeprom24xxKeys, Eeprom24xx::Make},
    {"24c64", kEeprom24xxKeys, Eeprom24xx::Make},
    {"24c128", kEeprom24xxKeys, Eeprom24xx::Make},
    {"24c256", kEeprom24xxKeys, Eeprom24xx::Make},
    {"24c512", kEeprom24xxKeys, Eeprom24xx::Make},
    {"24c1024", kEeprom24xxKeys, Eeprom24xx::Make},
    {"24m01", kEeprom24xxKeys, Eeprom24xx::Make},
    {"24m02", kEeprom24xxKeys, Eeprom24xx::Make},
    {"93c06", kEeprom93sKeys, MakeEeprom93xx},
    {"93c46", kEeprom93cKeys, MakeEeprom93xx},
    {"93c56", kEeprom93cKeys, MakeEeprom93xx},
    {"93c66", kEeprom93cKeys, MakeEeprom93xx},
    {"93c76", kEeprom93cKeys, MakeEeprom93xx},
    {"93c86", kEeprom93cKeys, MakeEeprom93xx},
    {"93s46", kEeprom93sKeys, MakeEeprom93xx},
    {"93s56", kEeprom93sKeys, MakeEeprom93xx},
    {"93s66", kEeprom93sKeys, MakeEeprom93xx},
};

}  // namespace

void BadOption(const PartOption& option, std::string& problem) {
  problem = "bad value for " + option.key + ": '" + option.value + "'";
}

void UnusableImage(const std::string& path, std::size_t bytes, std::string& problem) {
  problem = "image '" + path + "' is unreadable or not " + std::to_string(bytes) + " bytes";
}

const PartKind* FindPartKind(std::string_view name) {
  for (const PartKind& kind : kPartKinds)
    if (kind.name == name) return &kind;
  return nullptr;
}

void Part::Trace(int index, bool level, std::uint64_t nowUs) {
  if (trace_ != nullptr) trace_->Change(traceBase_ + index, level, nowUs);
}

void EmptySocket::Drive(const Pins& pins, std::uint64_t) { data_ = pins.data; }

bool EmptySocket::DataIn(std::uint64_t) { return data_; }

}  // namespace oru::sim
