// One step of a robustness run: an export of the library with its
// arguments, or a switch of the simulated programmer's faults.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace oru::robust {

enum class Op : std::uint8_t {
  // The exports, arguments in a, b, c, d in the order of the C interface.
  kOruCheck,      // port
  kI2cSetup,      // wordAddress, externalPower, lineInit, auxOff
  kI2cPowerOn,    // port
  kI2cPowerOff,   //
  kI2cRead,       // device, memory, count (buffer)
  kI2cWrite,      // device, memory, count (buffer)
  kI2cReadByte,   // device, memory
  kI2cWriteByte,  // device, memory, value
  kI2cReadWord,   // device, memory
  kI2cWriteWord,  // device, memory, value
  kMwSetup,       // addressBits, byteOrg, protectSupport, externalPower
  kMwPowerOn,     // port
  kMwPowerOff,    //
  kMwRead,        // address, count (buffer)
  kMwWrite,       // address, count (buffer)
  kMwReadByte,    // address
  kMwWriteByte,   // address, value
  kMwReadWord,    // address
  kMwWriteWord,   // address, value
  kMwSecRead,     // (buffer: the out pointer, or null)
  kMwSecWrite,    // address
  kMwSecClear,    //
  kMwSecProtect,  //
  // Faults of the programmer on COM1 and of its part, and time.
  kEchoFault,     // a: 0 echoed, 1 none, 2 a wrong byte first, 3 late
  kStatusFault,   // a: 0 answers, 1 stuck on, 2 stuck off
  kPartAbsent,    // a: nonzero: the part answers nothing
  kPartAckLimit,  // a: bytes a 24xx still acknowledges; below 0 no limit
  kPartBusy,      // a: write cycles that still finish, below 0 all
  kPortVanish,    // a: port operations still answered; below 0 never
  kWait,          // a: milliseconds that pass (modulo 10 s)
  // The host's message pump during the next export that pumps.
  kPumpThrows,    // the next pass throws an exception
  kPumpReenters,  // the next pass calls export a % 23 with arguments b, c, d
  kCount,
};

// The number of exports: Op values below it are exports.
inline constexpr int kExportCount = static_cast<int>(Op::kMwSecProtect) + 1;

// How a block transfer's buffer (or MwSecRead's out pointer) is given.
enum class Buffer : std::uint8_t {
  kExact,  // exactly count bytes (no byte for a count below 1, still not null)
  kNull,   // a null pointer
  kSpare,  // count bytes and a tail that must stay untouched
};

struct Call {
  Op op = Op::kWait;
  std::int32_t a = 0;  // arguments or the fault's value, as the Op says
  std::int32_t b = 0;
  std::int32_t c = 0;
  std::int32_t d = 0;
  Buffer buffer = Buffer::kExact;
  std::uint32_t seed = 0;  // the data written by a write
};

std::string_view OpName(Op op);

// Kinds of export.
constexpr bool IsI2cFrame(Op op) { return op >= Op::kI2cRead && op <= Op::kI2cWriteWord; }
constexpr bool IsMwTransfer(Op op) { return op >= Op::kMwRead && op <= Op::kMwWriteWord; }
constexpr bool IsMwSec(Op op) { return op >= Op::kMwSecRead && op <= Op::kMwSecProtect; }
constexpr bool IsWrite(Op op) {
  return op == Op::kI2cWrite || op == Op::kI2cWriteByte || op == Op::kI2cWriteWord ||
         op == Op::kMwWrite || op == Op::kMwWriteByte || op == Op::kMwWriteWord;
}
constexpr bool IsSingleRead(Op op) {
  return op == Op::kI2cReadByte || op == Op::kI2cReadWord || op == Op::kMwReadByte ||
         op == Op::kMwReadWord;
}
constexpr bool IsPowerOn(Op op) { return op == Op::kI2cPowerOn || op == Op::kMwPowerOn; }
constexpr bool IsPowerOff(Op op) { return op == Op::kI2cPowerOff || op == Op::kMwPowerOff; }
constexpr bool IsSetup(Op op) { return op == Op::kI2cSetup || op == Op::kMwSetup; }

// The result an export gives when it refuses: -1 for the single-value
// reads, 0 for the rest (the setups have none).
constexpr std::int32_t FailureResult(Op op) { return IsSingleRead(op) ? -1 : 0; }

// The call as text, for a report.
std::string Describe(const Call& call);

}  // namespace oru::robust
