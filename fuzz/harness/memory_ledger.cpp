/*
 * Tracks which values each cell of an emulated part's memory may hold. Reported and Uncertain mark
 * cells and record their values in a multimap. Check compares a new snapshot with the previous one
 * and, when the part is idle, also with the expected values. Settle then rebases every table on
 * the current memory. After AnythingGoes, the per-cell comparison is skipped until the next
 * settle.
 */
#include "harness/memory_ledger.h"

#include <algorithm>

namespace oru::robust {
namespace {

// Formats only the low byte as two uppercase digits; e.g. 0x1A3 gives "0xA3".
std::string Hex(unsigned value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  text += kDigits[(value >> 4) & 0xF];
  text += kDigits[value & 0xF];
  return text;
}

}  // namespace

MemoryLedger::MemoryLedger(std::span<const std::uint8_t> memory) { Settle(memory); }

void MemoryLedger::Reported(std::uint32_t cell, std::uint8_t value) {
  if (cell >= cells_.size()) return;
  // Counts a cell only when it first leaves kSettled, so unsettled_ stays the number of cells not
  // settled. A repeated value adds another multimap entry.
  if (cells_[cell] == Cell::kSettled) ++unsettled_;
  cells_[cell] = Cell::kPending;
  expected_[cell] = value;
  values_.emplace(cell, value);
}

void MemoryLedger::Uncertain(std::uint32_t cell, std::uint8_t value) {
  if (cell >= cells_.size()) return;
  if (cells_[cell] == Cell::kSettled) ++unsettled_;
  cells_[cell] = Cell::kLoose;
  values_.emplace(cell, value);
}

bool MemoryLedger::Allowed(std::uint32_t cell, std::uint8_t value) const {
  // The settled value always passes, so a loose write that never landed is accepted.
  if (value == base_[cell]) return true;
  const auto [first, last] = values_.equal_range(cell);
  return std::any_of(first, last, [value](const auto& entry) { return entry.second == value; });
}

std::string MemoryLedger::Check(std::span<const std::uint8_t> memory, bool idle) {
  if (memory.size() != seen_.size()) return "the part's memory changed size";
  if (!anything_) {
    if (unsettled_ == 0 && std::equal(memory.begin(), memory.end(), seen_.begin())) return "";
    for (std::uint32_t cell = 0; cell < memory.size(); ++cell) {
      const std::uint8_t now = memory[cell];
      const std::string where = "cell " + std::to_string(cell) + " ";
      // Only cells that moved since the last check are tested against their reported values.
      if (now != seen_[cell] && (cells_[cell] == Cell::kSettled || !Allowed(cell, now)))
        return where + "changed from " + Hex(seen_[cell]) + " to " + Hex(now) +
               ", a value no write reported there";
      if (idle && cells_[cell] == Cell::kPending && now != expected_[cell])
        return where + "holds " + Hex(now) + ", not the " + Hex(expected_[cell]) +
               " reported written there";
    }
  }
  // An idle check rebases everything, anything_ included; a busy one only moves seen_ forward.
  if (idle) {
    Settle(memory);
  } else {
    seen_.assign(memory.begin(), memory.end());
  }
  return "";
}

void MemoryLedger::Settle(std::span<const std::uint8_t> memory) {
  base_.assign(memory.begin(), memory.end());
  expected_ = base_;
  seen_ = base_;
  cells_.assign(memory.size(), Cell::kSettled);
  values_.clear();
  unsettled_ = 0;
  anything_ = false;
}

}  // namespace oru::robust
