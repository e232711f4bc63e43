// Emulated 93-series Microwire EEPROMs: sim:93c46 93c56 93c66 93c76 93c86
// (16-bit organisation, or 8-bit with org=8), sim:93c06 (16 words, 16-bit
// only) and the protect-register parts sim:93s46 93s56 93s66 (16-bit only).
//
// Pins: chip select = Pins::select (CmdAssert .. CmdRelease), SK =
// Pins::clock, DI = Pins::data, PRE (93s parts) = Pins::aux. DO comes back
// through DataIn; CTS shows it inverted.
//
// The programmer joins DI and DO through a resistor: while the part does not
// drive DO (not selected, or selected and not outputting), the returning
// line shows the master's DI level, as on the empty socket. DO is driven
// only while selected, for READ / PRREAD data (a dummy 0 after the last
// address bit, then the data, most significant bit first, each bit put out
// on SK rising; READ goes on with the next unit) and, once a programming
// cycle has started, with its status, busy (low) then ready (high), until a
// start bit is taken or chip select falls after the cycle.
//
// Instructions are taken on SK rising while selected: zeros before the
// start bit are ignored, then 2 opcode bits and the address field (93c06
// 6 bits, the top two not decoded; 93c46 6 bits x16 / 7 x8, 93c56 and 93c66
// 8 / 9, 93c76 and 93c86 10 / 11). READ, EWEN and EWDS act at the last
// address bit. WRITE, ERASE, ERAL and WRAL
// start their programming cycle when chip select falls right after the
// last bit (one more SK rising first cancels them), and only after EWEN and
// until EWDS; the cycle takes the longest time the datasheets give (the
// parts table's 10 ms, 15 ms for ERAL and WRAL) of the platform clock, and
// the part ignores every bit meanwhile. Dropping chip select resets the
// instruction decoder. The part powers up write-disabled
// and stays powered with the socket.
//
// 93s parts, with PRE high, as the datasheets of that family give:
//   PREN     00 11x..x  arms the next instruction; only while write-enabled
//   PRCLEAR  11 1..1    clears the register (no memory protected); needs PREN
//   PRWRITE  01 address protects memory from address up; needs PREN and a
//                       cleared register
//   PRREAD   10 x..x    dummy 0, then the register, address-field bits
//                       (all ones while cleared)
//   PRDS     00 00x..x  locks the register for good; needs PREN
// Any instruction that is not PREN disarms it. With a register set, WRITE
// and ERASE at and above its address do nothing, and ERAL and WRAL nothing
// at all. The register and the lock survive power-off.
//
// Keys: image=FILE (the memory, plus for 93s parts 3 bytes: the register,
// low byte first, then flags: bit 0 set = cleared, bit 1 set = not locked,
// other bits set; an all-0xFF image is a fresh part), org=8|16 (93c parts),
// busy=K (fault: K programming cycles finish, every later one never does,
// so the part shows busy for good; 0 = never ready), absent=0|1 (fault:
// nothing in the socket: nothing decodes, DO is never driven).
//
// trace=FILE adds cs, sk, di and do (the returning line as it stands), 1 =
// high.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/parts.h"

namespace oru::sim {

// Keys of their own the 93c and 93s rows of the parts table accept (the
// 16-bit-only 93c06 takes those of the 93s parts).
inline constexpr std::string_view kEeprom93cKeys[] = {"image", "org", "busy", "absent"};
inline constexpr std::string_view kEeprom93sKeys[] = {"image", "busy", "absent"};

// Builds the part called name (one of the names above); nullptr for a
// malformed value or an unusable image.
std::unique_ptr<Part> MakeEeprom93xx(std::string_view name, const PartOptions& options,
                                     std::string& problem);

// One kind in one organisation, from its row of the parts table.
struct Eeprom93xxGeometry {
  int addressBits;                  // width of the address field of its instructions
  int dataBits;                     // bits per memory unit: 16 or 8
  std::size_t bytes;                // memory size in bytes
  bool protectRegister;             // a 93s part: PRE pin and protect register
  std::uint64_t cycleUs;            // a unit or register write: WRITE, ERASE, PR*
  std::uint64_t wholeArrayCycleUs;  // ERAL and WRAL
};

struct Eeprom93xxFaults {
  std::int64_t cyclesBeforeStuck = -1;  // busy=K: cycles that finish; -1: all do
  bool absent = false;                  // nothing in the socket
};

class Eeprom93xx final : public Part {
 public:
  // A part holding contents (the image layout above; its size must be
  // ImageSize(geometry)), saved to imagePath (empty: no image file).
  Eeprom93xx(const Eeprom93xxGeometry& geometry, const Eeprom93xxFaults& faults,
             std::string imagePath, std::span<const std::uint8_t> contents);
  ~Eeprom93xx() override;  // finishes a cycle under way

  static std::size_t ImageSize(const Eeprom93xxGeometry& geometry);

  void Drive(const Pins& pins, std::uint64_t nowUs) override;
  bool DataIn(std::uint64_t nowUs) override;
  void Tick(std::uint64_t nowUs) override;
  std::vector<std::string> TraceSignals() const override;

  // What the chip holds, for tests.
  std::span<const std::uint8_t> memory() const { return memory_; }
  bool writeEnabled() const { return writeEnabled_; }
  bool busy() const { return busy_; }
  bool protectCleared() const { return protectCleared_; }
  std::uint16_t protectAddress() const { return protectAddress_; }  // address field value
  bool locked() const { return locked_; }
  const Eeprom93xxGeometry& geometry() const { return geometry_; }
  // The faults, switchable on the live part; each acts at its next use (a
  // cycle already stuck stays stuck).
  Eeprom93xxFaults& faults() { return faults_; }

 private:
  enum class Phase : std::uint8_t {
    kIdle,     // waiting for the start bit
    kOpcode,   // taking the 2 opcode bits
    kAddress,  // taking the address field
    kData,     // taking the data of WRITE / WRAL
    kReading,  // putting READ / PRREAD bits out on DO
    kArmed,    // a programming instruction complete: starts when chip select falls
    kDone,     // ignores SK until chip select falls
  };
  enum class Program : std::uint8_t {
    kNone,
    kWrite,
    kErase,
    kEraseAll,
    kWriteAll,
    kPrClear,
    kPrWrite,
    kPrLock,
  };

  void OnSelectRise();
  void OnSelectFall(std::uint64_t nowUs);
  void OnClockRise(bool di, std::uint64_t nowUs);
  // The opcode and address field are in: act on them.
  void Decode();
  // Whether the armed instruction may run now.
  bool Allowed() const;
  void StartCycle(std::uint64_t nowUs);
  // Finishes the cycle if it is due by nowUs.
  void Finish(std::uint64_t nowUs);
  void Complete();
  bool DoDriven() const;
  bool LineLevel() const;
  void TraceAll(std::uint64_t nowUs);
  std::uint32_t UnitCount() const;
  std::uint32_t ReadUnit(std::uint32_t unit) const;
  void WriteUnit(std::uint32_t unit, std::uint32_t value);
  bool Protects(std::uint32_t unit) const;
  std::vector<std::uint8_t> Image() const;
  void Save();

  Eeprom93xxGeometry geometry_;       // kind and organisation
  Eeprom93xxFaults faults_;           // faults it was made with, or switched to since
  std::string imagePath_;             // image file; empty: none
  std::vector<std::uint8_t> memory_;  // the array; a word low byte first
  std::vector<std::uint8_t> saved_;   // the image as last saved or loaded

  Pins pins_;                         // pins as of the last Drive
  Phase phase_ = Phase::kIdle;        // the instruction decoder
  int bitsLeft_ = 0;                  // bits still to take in this phase
  std::uint32_t shift_ = 0;           // bits taken in this phase
  std::uint32_t opcode_ = 0;          // opcode of the instruction being decoded
  std::uint32_t address_ = 0;         // its address field
  Program program_ = Program::kNone;  // the programming instruction taken
  bool programArmed_ = false;         // PREN came just before the protect instruction taken
  std::uint32_t data_ = 0;            // data of WRITE / WRAL
  std::uint32_t readUnit_ = 0;        // READ: the unit being put out
  std::uint32_t outBits_ = 0;         // READ / PRREAD: bits still to put out, top first
  int outLeft_ = 0;                   // their count
  bool outLevel_ = false;             // DO while reading
  bool sequential_ = false;           // READ (not PRREAD): goes on with the next unit

  bool writeEnabled_ = false;         // EWEN given, no EWDS since
  bool prenArmed_ = false;            // the last instruction was an accepted PREN
  std::uint16_t protectAddress_ = 0;  // the protect register (address-field value)
  bool protectCleared_ = true;        // no memory protected
  bool locked_ = false;               // PRDS given: the register is fixed for good

  bool busy_ = false;                      // a programming cycle runs
  bool stuck_ = false;                     // this cycle never ends (busy=K fault)
  std::uint64_t cycleEndUs_ = 0;           // when it ends
  Program cycleProgram_ = Program::kNone;  // what it does at its end
  std::uint32_t cycleAddress_ = 0;         // its address field
  std::uint32_t cycleData_ = 0;            // its data
  std::int64_t cyclesStarted_ = 0;         // programming cycles begun so far
  bool statusShown_ = false;               // DO shows ready/busy while selected before a start bit
};

}  // namespace oru::sim
