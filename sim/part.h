// The socket of the simulated programmer: what a part plugged into it sees
// and answers.
//
// The programmer drives the socket's pins (Pins) and asks the part for the
// level of the data line coming back (Part::DataIn); CTS shows that level
// inverted. A part models its chip as a state machine driven by pin changes,
// one event at a time, and keeps every piece of its state in its own object.
// Kinds of part are listed in parts.cpp, where sim:<part>,... finds them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oru::sim {

class VcdTrace;

// What the programmer drives at the socket. Levels are bus levels: true is
// high at the part.
struct Pins {
  bool clock = true;    // SCL / SK: high while DTR is cleared
  bool data = true;     // the master's data (SDA as driven, DI): high while RTS is cleared
  bool select = false;  // chip select active: from CmdAssert to CmdRelease or CmdProbe
  bool aux = false;     // the auxiliary output (PRE of 93s parts): "aa" on, "ae" off
  char mode = 0;        // last mode command heard: 'a' (CmdModeA), 'e' (CmdModeE), 0 none yet
};

class Part {
 public:
  virtual ~Part() = default;

  // The pins now stand as given, from nowUs on. Called once when the
  // programmer is made (the socket powers up with the pins idle) and after
  // every change of any pin; nowUs never goes back. A timed action of the
  // chip (a write cycle, busy time) is finished lazily here, in DataIn and
  // in Tick, by comparing nowUs with its due time; the part's destructor
  // completes one still under way (the chip needs no host for it).
  virtual void Drive(const Pins& pins, std::uint64_t nowUs) = 0;

  // The level of the returning data line at nowUs, as it stands: where the
  // bus wires the part's output to the master's data (I2C's SDA), the
  // wired-AND of both. The line has a pull-up in the programmer, so it reads
  // high where nothing drives it low.
  virtual bool DataIn(std::uint64_t nowUs) = 0;

  // Time has moved to nowUs with no pin change: finish anything due by then
  // (the programmer calls it at every port close and from Programmer::Update).
  virtual void Tick(std::uint64_t nowUs) { (void)nowUs; }

  // Names of the part's own one-bit signals for a trace, by index; each one
  // starts unknown until the part records it with Trace (from its first
  // Drive, usually).
  virtual std::vector<std::string> TraceSignals() const { return {}; }

 protected:
  // Records signal `index` of TraceSignals() at level (1 = high) at nowUs;
  // does nothing when the programmer does not trace. Cheap: call it at every
  // change of the signal.
  void Trace(int index, bool level, std::uint64_t nowUs);

  // The part could not keep what a completed cycle programmed (its image
  // file could not be saved): the programmer's open port fails from here
  // until it is closed, so no host sees the cycle as done.
  void StorageFailed() { storageFailed_ = true; }

 private:
  friend class Programmer;
  VcdTrace* trace_ = nullptr;  // the programmer's trace; null when not tracing
  int traceBase_ = 0;          // trace handle of this part's signal 0
  bool storageFailed_ = false;  // a save failed; taken by the programmer's next open port
};

}  // namespace oru::sim
