// What crossed the Microwire lines, read back from a simulated programmer's
// event log: for each selection the bits the device took (DI at every SK
// rising edge), with the auxiliary output's switches in between.
#pragma once

#include <string>
#include <vector>

#include "sim/programmer.h"

namespace oru::testing {

class MwWire {
 public:
  // Clears what the programmer observed so far and starts logging.
  explicit MwWire(sim::Programmer& programmer) : programmer_(programmer) {
    programmer_.observed = {};
    programmer_.observed.logEvents = true;
    startPins_ = programmer_.pins();
  }

  // In order: one string of '0'/'1' per selection (DI at each SK rising,
  // empty when no clock), "aux+" / "aux-" for each switch of the auxiliary
  // output, and "~" for SK pulses outside any selection.
  std::vector<std::string> Transcript() const {
    std::vector<std::string> out;
    bool data = startPins_.data;
    bool selected = startPins_.select;
    if (selected) out.emplace_back();
    for (const sim::LineEvent& e : programmer_.observed.events) {
      switch (e.signal) {
        case sim::Signal::kRts:
          data = !e.level;
          break;
        case sim::Signal::kSelect:
          selected = e.level;
          if (selected) out.emplace_back();
          break;
        case sim::Signal::kAux:
          out.emplace_back(e.level ? "aux+" : "aux-");
          break;
        case sim::Signal::kDtr:
          if (e.level) break;  // DTR cleared: SK rises
          if (!selected) {
            out.emplace_back("~");
          } else {
            out.back() += data ? '1' : '0';
          }
          break;
        default:
          break;
      }
    }
    return out;
  }

  // DI at every SK rising, selected or not.
  std::string Clocked() const {
    std::string bits;
    bool data = startPins_.data;
    for (const sim::LineEvent& e : programmer_.observed.events) {
      if (e.signal == sim::Signal::kRts) data = !e.level;
      if (e.signal == sim::Signal::kDtr && !e.level) bits += data ? '1' : '0';
    }
    return bits;
  }

  // The selections alone, without aux switches.
  std::vector<std::string> Selections() const {
    std::vector<std::string> out;
    for (const std::string& s : Transcript())
      if (s != "aux+" && s != "aux-") out.push_back(s);
    return out;
  }

  // Nothing at all crossed: no line change, no command byte.
  bool Silent() const {
    return programmer_.observed.events.empty() && programmer_.observed.writes.empty() &&
           programmer_.observed.counts.setDtr == 0 && programmer_.observed.counts.setRts == 0 &&
           programmer_.observed.counts.modemStatus == 0;
  }

 private:
  sim::Programmer& programmer_;
  sim::Pins startPins_;  // socket pins when logging started
};

}  // namespace oru::testing
