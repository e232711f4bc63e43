// What an emulated part's memory may hold, from the writes the library
// reported: a cell changes only where a write was reported, and once the
// part has finished its write cycles every reported write is there.
//
// A write lands later than its report (an I2C part programs its page after
// the stop), so a cell with a write on its way may show its old value, any
// value reported for it since, or the last one; only an idle part is held to
// the last.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace oru::robust {

class MemoryLedger {
 public:
  // Starts from memory as it is.
  explicit MemoryLedger(std::span<const std::uint8_t> memory);

  // The library reported value written at cell: it must land.
  void Reported(std::uint32_t cell, std::uint8_t value);

  // A write whose report was lost (the port failed, an exception cut the
  // export short): it may land or not.
  void Uncertain(std::uint32_t cell, std::uint8_t value);

  // Anything may change until the part is next idle: the library was set up
  // for another part than the one in the socket, so its reports name other
  // cells than the chip takes.
  void AnythingGoes() { anything_ = true; }

  // Compares memory with the ledger. idle: the part has no write cycle under
  // way, so every reported write must be there; the ledger then starts afresh
  // from memory. Returns what is wrong, or an empty string.
  std::string Check(std::span<const std::uint8_t> memory, bool idle);

 private:
  enum class Cell : std::uint8_t {
    kSettled,  // no write on its way
    kPending,  // reported writes on their way: ends as expected_
    kLoose,    // a write that may or may not land: ends as one of its values
  };

  bool Allowed(std::uint32_t cell, std::uint8_t value) const;
  void Settle(std::span<const std::uint8_t> memory);

  std::vector<std::uint8_t> base_;      // each cell when the ledger last settled
  std::vector<std::uint8_t> expected_;  // each cell once every reported write has landed
  std::vector<std::uint8_t> seen_;      // each cell at the last check
  std::vector<Cell> cells_;             // what is on its way to each cell
  std::multimap<std::uint32_t, std::uint8_t> values_;  // values written since the last settle
  std::size_t unsettled_ = 0;                          // cells not kSettled
  bool anything_ = false;  // every cell may change until the next settle
};

}  // namespace oru::robust
