// Runs calls of the C interface against a Rig and holds the library to its
// contracts after every one: results within their documented range and,
// where the emulated part makes them certain, exactly what the part holds;
// refusals that send nothing; the link flag only with the port open; the
// options and the port number only where an export stores them; buffers
// touched only within what was reported; exceptions and re-entrant calls
// from the host's message pump turned into failure results; and the part's
// memory changed only where a write was reported (memory_ledger.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/driver_state.h"
#include "harness/call.h"
#include "harness/memory_ledger.h"
#include "harness/rig.h"

namespace oru::robust {

// A read or write buffer is cut to this many bytes: a caller's buffer holds
// its count, so larger counts are given with a null buffer only.
inline constexpr std::int32_t kMaxBuffer = 300;

// What byte i of a read buffer holds before the call: a pattern a read is
// unlikely to give by chance over several bytes.
inline std::uint8_t Canary(std::size_t i) { return static_cast<std::uint8_t>(0xA5 ^ (i * 29)); }

// What MwSecRead's out holds before the call.
inline constexpr std::int32_t kUntouchedOut = 0x7EADBEEF;

// What runs covered, summed over calls.
struct Coverage {
  std::array<std::uint64_t, static_cast<std::size_t>(Op::kCount)> steps{};  // by Op
  std::uint64_t echoNone = 0;       // exports run with the probe unanswered
  std::uint64_t echoWrong = 0;      // ... with a wrong byte before the echo
  std::uint64_t echoLate = 0;       // ... with the echo too late
  std::uint64_t statusOn = 0;       // ... with the status line stuck on
  std::uint64_t statusOff = 0;      // ... with the status line stuck off
  std::uint64_t partAbsent = 0;     // ... with the part answering nothing
  std::uint64_t ackLimit = 0;       // ... with a 24xx that stops acknowledging
  std::uint64_t partBusy = 0;       // ... with a part that stays busy
  std::uint64_t vanished = 0;       // ports that vanished in the middle of an export
  std::uint64_t pumpThrew = 0;      // exceptions thrown into an export by the pump
  std::uint64_t reentered = 0;      // exports called from the pump, refused
  std::uint64_t refusals = 0;       // calls checked to have sent nothing
  std::uint64_t exact = 0;          // results checked exactly against the part
  std::uint64_t cellsReported = 0;  // reported writes followed into the part
  std::uint64_t poweredOn = 0;      // power-ons that opened a link

  void Add(const Coverage& other);
  std::string Report() const;
};

class Harness {
 public:
  // Hooks the host's message pump of rig's clock; the ledger starts from
  // the part's memory as it is.
  explicit Harness(Rig& rig);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Runs call, then checks. Returns what was broken; empty when nothing.
  std::string Run(const Call& call);

  // The end of a run: lets every write cycle end (the busy faults off) and
  // checks that every write reported is in the part.
  std::string Finish();

  const Coverage& coverage() const { return coverage_; }

  bool trace = false;  // print every call and its result to stderr

  // What a call left behind, for the checks.
  struct Outcome {
    std::int32_t result = 0;                 // the export's result (0 for the setups)
    std::int32_t count = 0;                  // the count given to a transfer
    bool nullBuffer = false;                 // the buffer or out pointer was null
    std::vector<std::uint8_t> sent;          // the bytes a write was given
    bool dataChanged = false;                // the export wrote into a write's data
    std::unique_ptr<std::uint8_t[]> buffer;  // a read's buffer, allocated to its size
    std::size_t bufferSize = 0;              // its size
    std::int32_t out = 0;                    // MwSecRead's *out after the call
  };

  // What held just before an export.
  struct Before {
    DriverState state;             // the library's record
    bool portOpen = false;         // the channel's port was open
    std::int32_t channelPort = 1;  // the port the channel opens (CommPort::portNumber)
    std::uint64_t traffic = 0;     // port operations so far
    bool trouble = false;          // COM1's port may vanish, or has vanished
    bool throwArmed = false;       // the pump may throw during the call
    bool partBusy = false;         // the part had a write cycle under way
    bool aux = false;              // COM1's auxiliary output (PRE) was on
    bool select = false;           // COM1's chip select was active
    sim::Faults faults;            // COM1's programmer faults
    std::int64_t acksLeft = -1;    // bytes COM1's 24xx still acknowledges; -1: no limit
    std::uint64_t nowUs = 0;       // the time
  };

 private:
  std::string RunExport(const Call& call);
  std::string Switch(const Call& call);
  Before TakeBefore();
  // The export of call, with the buffers it asks for.
  Outcome Execute(const Call& call);
  // Checks after an export; the first broken contract, or empty.
  std::string CheckExport(const Call& call, const Before& before, const Outcome& out);
  std::string CheckExact(const Call& call, const Before& before, const Outcome& out);
  std::string CheckExactI2c(const Call& call, const Before& before, const Outcome& out);
  std::string CheckExactMw(const Call& call, const Before& before, const Outcome& out);
  // Tells the ledger what the call wrote, then checks the part's memory.
  std::string FollowWrites(const Call& call, const Before& before, const Outcome& out);
  std::string CheckMemory();
  void CountFaults(const Before& before);
  // The host's message pump: throws or calls the library when armed.
  void OnPump();
  // The export running was cut short (an exception, a vanishing port): the
  // commands it wrote last may act during the next calls.
  void CutShort();
  // Such commands may still act: a later call's bus traffic may reach a chip
  // that is about to be selected.
  bool InFlight() const;

  Rig& rig_;                         // the bench
  MemoryLedger ledger_;              // what COM1's part may hold
  Coverage coverage_;                // what ran
  bool throwArmed_ = false;          // the next pump pass throws
  bool pumpThrew_ = false;           // the pump threw during the export running
  std::optional<Call> reentry_;      // the next pump pass calls this export
  std::string pumpBroken_;           // a contract a call from the pump broke
  bool dirty_ = false;               // COM1's part was left where later traffic may write it
  std::uint64_t echoBacklogUs_ = 0;  // until then a late echo may hold up COM1's replies
  std::uint64_t looseUntilUs_ = 0;   // until then commands an export cut short may still act
  bool cutShortNow_ = false;         // the export running was cut short (its own check is strict)
};

// A read buffer still holds what it held before the call (a null buffer
// counts as untouched).
bool BufferUntouched(const Harness::Outcome& out);

}  // namespace oru::robust
