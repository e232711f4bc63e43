// Harness::CheckExport and the exact checks: what an export's result, its
// buffers and the library's record must be after the call, by the contracts
// of oruapi.h.
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "harness/harness.h"
#include "harness/part_map.h"

namespace oru::robust {
namespace {

using Before = Harness::Before;
using Outcome = Harness::Outcome;

std::string Said(std::int64_t value) { return std::to_string(value); }

// The address width of the library's Microwire frames.
std::int32_t Width(const DriverState& state) {
  std::int32_t bits = state.mwAddressBits;
  if (state.mwByteOrg != 0 && bits < std::numeric_limits<std::int32_t>::max()) ++bits;
  return bits;
}

bool UsableWidth(const DriverState& state) {
  const std::int32_t bits = Width(state);
  return bits >= 1 && bits <= 12;
}

// The bytes a Microwire transfer of count bytes moves when every unit goes.
std::int32_t MwFull(const DriverState& state, std::int32_t count) {
  if (count <= 0) return 0;
  return state.mwByteOrg != 0 ? count : count & ~1;
}

// The bytes a Microwire transfer export moves: its count, or 1 or 2.
std::int32_t MwBytes(Op op, const Outcome& out) {
  if (op == Op::kMwRead || op == Op::kMwWrite) return out.count;
  return op == Op::kMwReadByte || op == Op::kMwWriteByte ? 1 : 2;
}

// The export must refuse these arguments in this state, sending nothing.
bool Refused(const Call& call, const Before& before, const Outcome& out) {
  const DriverState& s = before.state;
  const bool linked = s.linkOpen != 0;
  const bool mwBlocked = !linked || !UsableWidth(s);
  switch (call.op) {
    case Op::kI2cSetup:
    case Op::kMwSetup:
      return true;
    case Op::kOruCheck:
      return Rig::MapPort(call.a) < 1 || !linked;
    case Op::kI2cPowerOn:
    case Op::kMwPowerOn:
      return Rig::MapPort(call.a) < 1 || linked;
    case Op::kI2cRead:
    case Op::kI2cWrite:
      return !linked || out.count < 0 || (out.count > 0 && out.nullBuffer);
    case Op::kI2cReadByte:
    case Op::kI2cWriteByte:
    case Op::kI2cReadWord:
    case Op::kI2cWriteWord:
      return !linked;
    case Op::kMwRead:
      return mwBlocked || (out.nullBuffer && out.count > 0) || MwFull(s, out.count) == 0;
    case Op::kMwWrite:
      return mwBlocked || (out.nullBuffer && out.count > 0);
    case Op::kMwReadByte:
      return mwBlocked || s.mwByteOrg == 0;  // one byte is no whole word
    case Op::kMwWriteByte:
    case Op::kMwReadWord:
    case Op::kMwWriteWord:
      return mwBlocked;
    case Op::kMwSecRead:
      return mwBlocked || s.mwProtectSupport == 0 || out.nullBuffer;
    case Op::kMwSecWrite:
    case Op::kMwSecClear:
    case Op::kMwSecProtect:
      return mwBlocked || s.mwProtectSupport == 0;
    default:
      return false;  // the power-offs always run
  }
}

// The result lies in the range the export documents.
std::string CheckRange(const Call& call, const Before& before, const Outcome& out) {
  const std::int32_t r = out.result;
  const DriverState& s = before.state;
  const bool words = s.mwByteOrg == 0;
  const auto within = [r](std::int32_t low, std::int32_t high) -> std::string {
    if (r >= low && r <= high) return "";
    return "result " + Said(r) + " outside " + Said(low) + ".." + Said(high);
  };
  const auto oneOf = [r](std::int32_t x, std::int32_t y) -> std::string {
    if (r == x || r == y) return "";
    return "result " + Said(r) + " is neither " + Said(x) + " nor " + Said(y);
  };
  switch (call.op) {
    case Op::kI2cSetup:
    case Op::kMwSetup:
      return "";
    case Op::kI2cRead:
      return oneOf(0, std::max(out.count, 0));
    case Op::kI2cWrite:
      return within(0, std::max(out.count, 0));
    case Op::kI2cReadByte:
      return within(-1, 255);
    case Op::kI2cWriteByte:
      return within(0, 1);
    case Op::kI2cReadWord:
    case Op::kMwReadWord:
      return within(-1, 65535);
    case Op::kI2cWriteWord:
      return within(0, 2);
    case Op::kMwRead:
      return oneOf(0, MwFull(s, out.count));
    case Op::kMwWrite:
      if (words && r % 2 != 0) return "odd result " + Said(r) + " in 16-bit organisation";
      return within(0, MwFull(s, out.count));
    case Op::kMwReadByte:
      return words ? oneOf(-1, -1) : within(-1, 255);
    case Op::kMwWriteByte:
      return words ? oneOf(0, 0) : within(0, 1);
    case Op::kMwWriteWord:
      return words ? oneOf(0, 2) : within(0, 2);
    default:
      return within(0, 1);  // probe, power, protect register
  }
}

// The buffers were touched only where the result says, and writes' data
// and MwSecRead's out only as documented.
// cutShort: the host's handler threw or the port failed under the export,
// which may then have stored part of what it read before it gave up.
std::string CheckBuffers(const Call& call, const Outcome& out, bool cutShort) {
  if (out.dataChanged) return "the export wrote into the data it was given";
  if (out.buffer && !(cutShort && out.result == 0)) {
    const auto stored = static_cast<std::size_t>(std::max(out.result, 0));
    for (std::size_t i = stored; i < out.bufferSize; ++i)
      if (out.buffer[i] != Canary(i))
        return "buffer byte " + Said(static_cast<std::int64_t>(i)) + " written, past the " +
               Said(out.result) + " bytes reported";
  }
  if (call.op == Op::kMwSecRead) {
    if (out.result != 1 && out.out != kUntouchedOut) return "out written by a refused MwSecRead";
    if (out.result == 1 && (out.out < 0 || out.out > 0xFFFF || out.out % 2 != 0))
      return "MwSecRead gave " + Said(out.out) + ", not an even byte address 0..65535";
  }
  return "";
}

// The record after the call: options and port number stored only by the
// exports that store them, the link flag only with the port open.
std::string CheckState(const Call& call, const Before& before, const Outcome& out, bool refused) {
  const DriverState& now = State();
  const bool portOpen = now.commPort->IsOpen();
  if (now.linkOpen > 1) return "linkOpen holds " + Said(now.linkOpen);
  if ((now.linkOpen != 0) != portOpen)
    return std::string("linkOpen is ") + Said(now.linkOpen) + " with the port " +
           (portOpen ? "open" : "closed");
  if (now.bitDelayCount != 0) return "bitDelayCount changed";

  DriverState expect = before.state;
  if (call.op == Op::kI2cSetup) {
    expect.i2cWordAddress = Flag(call.a);
    expect.externalPower = Flag(call.b);
    expect.i2cLineInit = Flag(call.c);
    expect.i2cAuxOff = Flag(call.d);
  } else if (call.op == Op::kMwSetup) {
    expect.mwAddressBits = call.a;
    expect.mwByteOrg = Flag(call.b);
    expect.mwProtectSupport = Flag(call.c);
    expect.externalPower = Flag(call.d);
  }
  if ((call.op == Op::kOruCheck || IsPowerOn(call.op)) && Rig::MapPort(call.a) >= 1)
    expect.portNumber = Rig::MapPort(call.a);
  if (now.mwAddressBits != expect.mwAddressBits || now.mwByteOrg != expect.mwByteOrg ||
      now.mwProtectSupport != expect.mwProtectSupport ||
      now.externalPower != expect.externalPower || now.i2cLineInit != expect.i2cLineInit ||
      now.i2cWordAddress != expect.i2cWordAddress || now.i2cAuxOff != expect.i2cAuxOff)
    return "the options are not what the setup exports stored";
  if (now.portNumber != expect.portNumber)
    return "portNumber is " + Said(now.portNumber) + ", expected " + Said(expect.portNumber);

  const bool linkKept = now.linkOpen == before.state.linkOpen &&
                        (!portOpen || now.commPort->portNumber == before.channelPort);
  if (IsPowerOff(call.op)) return now.linkOpen == 0 ? "" : "the link is open after a power-off";
  if (IsPowerOn(call.op) && !refused) {
    if (out.result != now.linkOpen)
      return "power-on returned " + Said(out.result) + " with linkOpen " + Said(now.linkOpen);
    return "";
  }
  return linkKept ? "" : "the link changed";
}

// What a power-on through programmer must return with its faults.
std::int32_t PowerOnResult(Op op, const sim::Programmer* programmer, const DriverState& state) {
  if (programmer == nullptr || programmer->faults.echo != sim::EchoFault::kNormal) return 0;
  const sim::StatusFault status = programmer->faults.status;
  if (op == Op::kI2cPowerOn) return state.externalPower != 0 || status != sim::StatusFault::kOn;
  return status == sim::StatusFault::kNormal;
}

// What a power-off through programmer must return: the status line must
// come on after the probe (I2C) or the release (Microwire).
std::int32_t PowerOffResult(const sim::Programmer* programmer) {
  return programmer != nullptr && programmer->faults.status != sim::StatusFault::kOff;
}

}  // namespace

std::string Harness::CheckExport(const Call& call, const Before& before, const Outcome& out) {
  if (!pumpBroken_.empty()) return std::exchange(pumpBroken_, "");
  const bool refused = Refused(call, before, out);
  std::string wrong = CheckRange(call, before, out);
  if (wrong.empty() && pumpThrew_ && out.result != FailureResult(call.op))
    wrong = "returned " + Said(out.result) + " after the host's handler threw";
  if (wrong.empty() && refused) {
    ++coverage_.refusals;
    if (rig_.Traffic() != before.traffic)
      wrong = "sent " + Said(static_cast<std::int64_t>(rig_.Traffic() - before.traffic)) +
              " port operations where it must refuse";
    else if (out.result != FailureResult(call.op))
      wrong = "returned " + Said(out.result) + " where it must refuse";
    else if (!BufferUntouched(out))
      wrong = "touched the buffer where it must refuse";
  }
  if (wrong.empty()) wrong = CheckBuffers(call, out, pumpThrew_ || State().commPort->Failed());
  if (wrong.empty()) wrong = CheckState(call, before, out, refused);
  if (wrong.empty() && !refused && !before.throwArmed) wrong = CheckExact(call, before, out);
  return wrong;
}

std::string Harness::CheckExact(const Call& call, const Before& before, const Outcome& out) {
  const std::int32_t r = out.result;
  const DriverState& s = before.state;
  // Whatever the part does, a read gives its full count and the protect
  // register exports return 1 once past their tests; through a port that
  // failed under them they report failure instead.
  const bool portFailed = State().commPort->Failed();
  const std::int32_t mwReadResult = portFailed ? 0 : MwFull(s, out.count);
  if (call.op == Op::kMwRead && r != mwReadResult)
    return "MwRead returned " + Said(r) + ", not " + Said(mwReadResult);
  if ((call.op == Op::kMwReadByte || call.op == Op::kMwReadWord) && (r == -1) != portFailed)
    return "a Microwire read with a link returned " + Said(r) +
           (portFailed ? " through a failed port" : "");
  if (IsMwSec(call.op) && r != (portFailed ? 0 : 1))
    return "a protect-register export past its tests returned " + Said(r) +
           (portFailed ? " through a failed port" : "");
  if (portFailed && r != FailureResult(call.op) && !IsPowerOff(call.op) &&
      call.op != Op::kOruCheck && !(IsMwTransfer(call.op) && IsWrite(call.op)))
    return "returned " + Said(r) + " through a failed port";
  // A port that vanished confirms nothing: its status line reads as off.
  if (IsPowerOn(call.op) && r == 1 && rig_.main().Vanished())
    return "power-on reported a powered link through a port that vanished";
  // A port that may vanish, or commands an export cut short left on the
  // wire, make the programmer's answers anyone's guess for a while.
  if (before.trouble || before.nowUs < looseUntilUs_) return "";

  const bool echoBehind = before.nowUs < echoBacklogUs_;  // a late echo may still be queued
  std::optional<std::int32_t> expected;
  switch (call.op) {
    case Op::kOruCheck: {
      const sim::Programmer* programmer = rig_.ProgrammerOf(before.channelPort);
      if (programmer != nullptr && programmer->faults.echo == sim::EchoFault::kNormal &&
          !(echoBehind && programmer == &rig_.main()))
        expected = 1;
      break;
    }
    case Op::kI2cPowerOn:
    case Op::kMwPowerOn: {
      const sim::Programmer* programmer = rig_.ProgrammerOf(Rig::MapPort(call.a));
      if (echoBehind && programmer == &rig_.main()) return "";
      expected = PowerOnResult(call.op, programmer, s);
      break;
    }
    case Op::kI2cPowerOff:
    case Op::kMwPowerOff:
      expected = PowerOffResult(rig_.ProgrammerOf(before.channelPort));
      break;
    default: {
      // Transfers: only on the link to COM1, whose part is known.
      if (!before.portOpen || before.channelPort != 1 || dirty_ || before.select) return "";
      return IsI2cFrame(call.op) ? CheckExactI2c(call, before, out)
                                 : CheckExactMw(call, before, out);
    }
  }
  if (!expected) return "";
  ++coverage_.exact;
  if (r != *expected)
    return "returned " + Said(r) + " where the programmer's state gives " + Said(*expected);
  if (IsPowerOn(call.op) && r == 1) ++coverage_.poweredOn;
  return "";
}

std::string Harness::CheckExactI2c(const Call& call, const Before& before, const Outcome& out) {
  const PartView part = rig_.part();
  const std::int32_t r = out.result;
  std::int32_t expected = FailureResult(call.op);
  std::span<const std::uint8_t> memory;
  std::optional<std::uint32_t> start;
  if (part.i2c != nullptr && !part.i2c->faults.absent) {
    if (before.partBusy) return "";
    const I2cMap map(*part.i2c, part.pins, before.state);
    if (!map.Matches()) return "";
    // A chip that stops acknowledging: the address phase takes the device
    // byte and the memory address bytes, a read one more for its device
    // byte; a write's data bytes take the rest.
    const std::int64_t addressAcks = 1 + (before.state.i2cWordAddress != 0 ? 2 : 1);
    const std::int64_t acks =
        before.acksLeft < 0 ? std::numeric_limits<std::int64_t>::max() : before.acksLeft;
    const std::int64_t dataAcks = std::max<std::int64_t>(acks - addressAcks, 0);
    const bool answered = acks >= addressAcks && (IsWrite(call.op) || acks > addressAcks);
    const auto dataBytes = [dataAcks](std::int32_t count) {
      return static_cast<std::int32_t>(std::min<std::int64_t>(std::max(count, 0), dataAcks));
    };
    if (map.Addressed(call.a) && answered) {
      memory = part.Memory();
      start = map.Start(call.a, call.b);
      switch (call.op) {
        case Op::kI2cRead:
          expected = std::max(out.count, 0);
          break;
        case Op::kI2cWrite:
          expected = dataBytes(out.count);
          break;
        case Op::kI2cReadByte:
          expected = memory[*start];
          break;
        case Op::kI2cWriteByte:
          expected = dataBytes(1);
          break;
        case Op::kI2cReadWord:
          expected = memory[*start] | memory[map.ReadCell(*start, 1)] << 8;
          break;
        default:
          expected = dataBytes(2);
          break;
      }
      if (call.op == Op::kI2cRead && r == expected) {
        for (std::int32_t i = 0; i < r; ++i)
          if (out.buffer[static_cast<std::size_t>(i)] != memory[map.ReadCell(*start, i)])
            return "I2cRead byte " + Said(i) + " differs from cell " +
                   Said(map.ReadCell(*start, i));
      }
    }
  }
  // Any other socket leaves the data line to the master: nothing acknowledges.
  ++coverage_.exact;
  if (r != expected) return "returned " + Said(r) + " where the part gives " + Said(expected);
  return "";
}

std::string Harness::CheckExactMw(const Call& call, const Before& before, const Outcome& out) {
  const PartView part = rig_.part();
  const DriverState& s = before.state;
  const std::int32_t r = out.result;
  const bool chip = part.mw != nullptr && !part.mw->faults().absent;
  // A status line stuck off confirms every select at once, before the chip
  // is selected: what it takes of the frames is anyone's guess.
  if (chip && (before.partBusy || before.aux || before.faults.status == sim::StatusFault::kOff))
    return "";
  std::optional<MwMap> map;
  if (chip) {
    map.emplace(*part.mw, s);
    if (!map->Matches()) return "";
  }
  // The unit values a read must give: the chip's memory, or where no chip
  // drives the data line, the master's data held high.
  const std::span<const std::uint8_t> memory = part.Memory();
  const auto byteAt = [&](std::int32_t address, std::int32_t unit, std::int32_t half) {
    if (!map) return std::uint8_t{0xFF};
    const std::uint32_t cell =
        map->Unit(address, unit) * static_cast<std::uint32_t>(map->UnitBytes());
    return memory[cell + static_cast<std::uint32_t>(half)];
  };
  const bool byteOrg = s.mwByteOrg != 0;
  std::int32_t expected = r;
  switch (call.op) {
    case Op::kMwRead:
      for (std::int32_t i = 0; i < r; ++i) {
        const std::uint8_t want = byteOrg ? byteAt(call.a, i, 0) : byteAt(call.a, i / 2, i % 2);
        if (out.buffer[static_cast<std::size_t>(i)] != want)
          return "MwRead byte " + Said(i) + " is " + Said(out.buffer[static_cast<std::size_t>(i)]) +
                 ", the part holds " + Said(want);
      }
      break;
    case Op::kMwReadByte:
      expected = byteAt(call.a, 0, 0);
      break;
    case Op::kMwReadWord:
      expected = byteOrg ? byteAt(call.a, 0, 0) | byteAt(call.a, 1, 0) << 8
                         : byteAt(call.a, 0, 0) | byteAt(call.a, 0, 1) << 8;
      break;
    case Op::kMwWrite:
    case Op::kMwWriteByte:
    case Op::kMwWriteWord:
      // Every unit shows ready unless a programming cycle sticks.
      if (chip && part.mw->faults().cyclesBeforeStuck >= 0) return "";
      expected = MwFull(s, MwBytes(call.op, out));
      break;
    case Op::kMwSecRead:
      if (map) {
        if (!part.mw->geometry().protectRegister) return "";
        if (out.out != map->ProtectRegisterAsRead())
          return "MwSecRead gave " + Said(out.out) + ", the register reads as " +
                 Said(map->ProtectRegisterAsRead());
      } else if (out.out != static_cast<std::int32_t>(((1u << Width(s)) - 1) * 2 & 0xFFFF)) {
        return "MwSecRead gave " + Said(out.out) + " from a socket that drives nothing";
      }
      break;
    default:
      break;
  }
  ++coverage_.exact;
  if (r != expected) return "returned " + Said(r) + " where the part gives " + Said(expected);
  return "";
}

}  // namespace oru::robust
