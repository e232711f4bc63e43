// The kinds of part the simulated programmer's socket can hold: the <part>
// word of sim:<part>[,key=value...].
//
// Every part of the parts table (parts/part_table.h) is a kind, under the
// table's name; its bus family gives the keys of its own that the config
// line may carry (image=, addr=, org=...) and the function that builds the
// part from their values and the table's row.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/part.h"

namespace oru::sim {

// One key=value of the config line that belongs to the part.
struct PartOption {
  std::string key;    // one of the part kind's keys
  std::string value;  // as written, not empty
};
using PartOptions = std::vector<PartOption>;

struct PartKind {
  std::string_view name;                   // the <part> word, e.g. "none", "24c02"
  std::span<const std::string_view> keys;  // keys of its own the config line may give
  // Builds the part named `name` from its options (each key at most once, in
  // the order given); nullptr when a value is malformed or unusable (the
  // port then fails to open), and problem then names it ("bad value for
  // addr: '9'").
  std::unique_ptr<Part> (*make)(std::string_view name, const PartOptions& options,
                                std::string& problem);
};

// The kind called name exactly; nullptr when there is none.
const PartKind* FindPartKind(std::string_view name);

// problem := "bad value for <key>: '<value>'" for a part's option.
void BadOption(const PartOption& option, std::string& problem);

// problem := why an image= file cannot be used for a part of `bytes` bytes.
void UnusableImage(const std::string& path, std::size_t bytes, std::string& problem);

// The empty socket, "none": nothing drives the returning data line, so it
// follows the master's data level (a pulled-up line nobody pulls down).
class EmptySocket final : public Part {
 public:
  void Drive(const Pins& pins, std::uint64_t nowUs) override;
  bool DataIn(std::uint64_t nowUs) override;

 private:
  bool data_ = true;  // the master's data level, the line's only driver
};

}  // namespace oru::sim
