// An emulated 24xx serial EEPROM (24c00 ... 24m02) in the programmer's
// socket, as the common datasheets describe the family.
//
// The chip decodes the bus from line levels, one event at a time: START and
// STOP from SDA edges while SCL is high, a bit taken at each SCL rise, its
// acknowledge driven through the ninth clock, data driven while SCL is low.
// SDA is the wired-AND of the master's level and the chip's pull-down.
//
// - Device address 1010xxxR. For 24c01/02 and 24c32 to 24c512, xxx are the
//   address pins A2..A0; for 24c04/08/16 the low one, two or three of them
//   are block select bits (memory address bits 8 and up) instead of pins,
//   and for 24c1024/24m01 and 24m02 the low one or two carry memory address
//   bits 16 and up. The 24c00 has no address pins: it answers all eight
//   device addresses. A device address that is not the chip's is ignored.
// - One memory address byte up to 24c16, two (high byte first) from 24c32;
//   address bits above the memory size are ignored.
// - Write: the bytes are latched into a page buffer, the address wrapping
//   within its page; the write cycle starts at the STOP and takes the
//   longest time the part's datasheets give (its row of the parts table);
//   until it ends the chip acknowledges nothing. A START before the STOP,
//   or a STOP before any data byte, writes nothing (the address counter is
//   still set: that is the random read's dummy write).
// - Read: from the internal address counter (the address last set, or one
//   past the last byte read or written), rolling over at the end of memory;
//   the chip goes on while the master acknowledges.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parts/part_table.h"
#include "sim/parts.h"

namespace oru::sim {

// The shape of one part of the family (size, page, address bytes, block
// select bits, address pins, write cycle): its row of the parts table.
using Eeprom24xxGeometry = parts::Part;

// Faults for tests: given by config keys, switchable on the live part.
struct Eeprom24xxFaults {
  bool absent = false;           // acknowledges nothing, never drives the line
  std::int64_t acksLeft = -1;    // bytes still acknowledged, then none is; -1: no limit
  std::int64_t cyclesLeft = -1;  // write cycles that still end, then none does; -1: all
};

// Keys of the part's own on the config line (sim_config.h):
//   image=FILE  the memory image: loaded when the file exists (it must hold
//               exactly the part's size, else the port does not open);
//               otherwise the part starts erased (0xFF) and the file comes
//               at the first write; replaced atomically after every
//               completed write cycle
//   addr=N      A2..A0 wired as the bits of N, 0..7 (default 0); pins that
//               are block select bits on this part are not compared
//   absent=0|1  fault: no chip answers
//   ackbytes=K  fault: the chip acknowledges K more bytes, then none
//   busy=K      fault: K write cycles end, every later one never does (the
//               chip stays busy; busy=0: from the first write on)
inline constexpr std::string_view kEeprom24xxKeys[] = {"image", "addr", "absent", "ackbytes",
                                                       "busy"};

class Eeprom24xx final : public Part {
 public:
  // An erased part of geometry with its address pins wired as pins (bits
  // 2..0 = A2..A0), keeping its image in imagePath when not empty.
  Eeprom24xx(const Eeprom24xxGeometry& geometry, std::uint8_t pins, std::string imagePath);
  ~Eeprom24xx() override;  // finishes a write cycle still under way (unless stuck)

  // The part of a config row: nullptr when a value is malformed or the
  // image file is unusable.
  static std::unique_ptr<Part> Make(std::string_view name, const PartOptions& options,
                                    std::string& problem);

  void Drive(const Pins& pins, std::uint64_t nowUs) override;
  bool DataIn(std::uint64_t nowUs) override;
  void Tick(std::uint64_t nowUs) override;
  std::vector<std::string> TraceSignals() const override { return {"scl", "sda"}; }

  const Eeprom24xxGeometry& geometry() const { return geometry_; }
  // The memory cells, for tests to look at and preset.
  std::vector<std::uint8_t>& memory() { return memory_; }
  // True while a write cycle is under way at nowUs.
  bool Busy(std::uint64_t nowUs);
  // True in the middle of a transaction or with bytes latched: bus traffic
  // to come may still end in a write cycle (a frame cut off by a vanishing
  // port leaves the chip so).
  bool InTransaction() const { return phase_ != Phase::kIdle || latch_.loaded; }
  // The write cycles started since the part was made, finished or not.
  std::uint64_t cyclesStarted() const { return cyclesStarted_; }

  Eeprom24xxFaults faults;  // each acts at its next use

 private:
  enum class Phase : std::uint8_t {
    kIdle,       // not in a transaction: waits for a START
    kReceiving,  // shifting in a byte from the master
    kAcking,     // pulling SDA low through the ninth clock
    kSending,    // driving a byte to the master, bit 7 first
    kMasterAck,  // SDA released: the master acknowledges on the ninth clock
  };
  enum class Expect : std::uint8_t { kDevice, kAddressHigh, kAddressLow, kData };

  // Bytes latched for one page: what a write cycle programs.
  struct PageLatch {
    std::uint32_t base = 0;  // first address of the page
    std::vector<int> bytes;  // by offset in the page: the byte latched, -1 none
    bool loaded = false;     // at least one byte latched
  };

  void ClockRose();
  void ClockFell();
  void StartCondition();
  void StopCondition(std::uint64_t nowUs);
  // The byte just shifted in: acknowledged and taken, or the chip drops out.
  void ByteReceived();
  bool Addressed(std::uint8_t device) const;
  void Take(std::uint8_t byte);
  // Loads the byte at the address counter and drives its bit 7.
  void SendNextByte();
  // Ends a write cycle that is due by nowUs: programs its page and saves the
  // image.
  void FinishWriteCycle(std::uint64_t nowUs);
  void Program();
  void ClearLatch(PageLatch& latch) const;
  bool Line() const { return masterSda_ && !pullDown_; }

  Eeprom24xxGeometry geometry_;       // size, page and address shape
  std::uint8_t pins_;                 // A2..A0 as wired, bits 2..0
  std::uint8_t blockMask_;            // device address bits 3..1 that select a block
  std::string imagePath_;             // the image file; empty: none
  bool imageOnDisk_ = false;          // the image file exists
  std::vector<std::uint8_t> memory_;  // the cells
  bool scl_ = true;                   // SCL as last driven
  bool masterSda_ = true;             // SDA as the master last drove it
  bool sda_ = true;                   // SDA as it stood after the last event
  bool pullDown_ = false;             // the chip pulls SDA low
  Phase phase_ = Phase::kIdle;        // where the chip is in a byte
  Expect expect_ = Expect::kDevice;   // what the byte being received is
  std::uint8_t shift_ = 0;            // the byte being shifted in or out
  int bits_ = 0;                      // bits of it shifted so far
  bool reading_ = false;              // the device address asked to read
  bool masterAcked_ = false;          // the master acknowledged the byte sent
  std::uint32_t blockBits_ = 0;       // memory address bits 8 up from the device address
  std::uint32_t addressHigh_ = 0;     // the first of two memory address bytes
  std::uint32_t counter_ = 0;         // the internal address counter
  PageLatch latch_;                   // loaded by the write under way
  PageLatch programming_;             // being programmed by the write cycle
  bool cycleRunning_ = false;         // a write cycle is under way
  std::uint64_t cycleEndUs_ = 0;      // when it ends
  std::uint64_t cyclesStarted_ = 0;   // write cycles begun, for tests to count
};

}  // namespace oru::sim
