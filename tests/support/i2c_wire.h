// What crossed the I2C bus, read back from a simulated programmer's event
// log the way a logic analyzer decodes it: SCL is the clock as driven (DTR
// inverted), SDA the line as it stands (CTS inverted), so the part's own
// acknowledges and data show.
#pragma once

#include <string>

#include "sim/programmer.h"

namespace oru::testing {

class I2cWire {
 public:
  // Clears what the programmer observed so far and starts logging; the bus
  // stands at its present levels.
  explicit I2cWire(sim::Programmer& programmer, std::uint64_t nowUs) : programmer_(programmer) {
    programmer_.observed = {};
    programmer_.observed.logEvents = true;
    scl_ = programmer_.pins().clock;
    sda_ = programmer_.part().DataIn(nowUs);
  }

  // The bus in words: "S" a start, "P" a stop, "A0+" a byte acknowledged
  // (SDA low on its ninth clock), "A0-" one not acknowledged; "?" a unit cut
  // short by a start or stop after two to eight bits. The single clock pulse
  // that precedes every stop (or a start issued with the clock low) is not a
  // unit and is left out. Space-separated, e.g. "S A0+ 00+ P".
  std::string Transcript() const {
    std::string out;
    bool scl = scl_;
    bool sda = sda_;
    int bits = 0;
    unsigned unit = 0;
    const auto put = [&out](const std::string& word) {
      if (!out.empty()) out += ' ';
      out += word;
    };
    const auto condition = [&](const char* word) {
      if (bits >= 2) put("?");
      bits = 0;
      unit = 0;
      put(word);
    };
    for (const sim::LineEvent& e : programmer_.observed.events) {
      if (e.signal == sim::Signal::kDtr) {
        scl = !e.level;
        if (!scl) continue;
        unit = (unit << 1) | (sda ? 1u : 0u);  // a bit at every rising edge
        if (++bits == 9) {
          constexpr char kHex[] = "0123456789ABCDEF";
          const unsigned byte = unit >> 1;
          put({kHex[byte >> 4], kHex[byte & 0xF], (unit & 1) != 0 ? '-' : '+'});
          bits = 0;
          unit = 0;
        }
      } else if (e.signal == sim::Signal::kCts) {
        const bool high = !e.level;
        if (scl && high != sda) condition(high ? "P" : "S");
        sda = high;
      }
    }
    return out;
  }

  // Nothing at all crossed: no line change or sample, no command byte.
  bool Silent() const {
    const sim::OperationCounts& counts = programmer_.observed.counts;
    return programmer_.observed.writes.empty() && counts.setDtr == 0 && counts.setRts == 0 &&
           counts.modemStatus == 0 && counts.opens == 0;
  }

 private:
  sim::Programmer& programmer_;
  bool scl_;  // SCL when logging started
  bool sda_;  // SDA when logging started
};

}  // namespace oru::testing
