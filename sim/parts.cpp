#include "sim/parts.h"

#include "sim/vcd_trace.h"

namespace oru::sim {
namespace {

std::unique_ptr<Part> MakeEmptySocket(std::string_view, const PartOptions&) {
  return std::make_unique<EmptySocket>();
}

// Every part the socket can hold, one row per name.
const PartKind kPartKinds[] = {
    {"none", {}, MakeEmptySocket},
};

}  // namespace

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
