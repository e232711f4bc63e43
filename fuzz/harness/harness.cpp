#include "harness/harness.h"

#include <cstdio>
#include <stdexcept>

#include "harness/part_map.h"

namespace oru::robust {
namespace {

// Long enough for the command bytes an export wrote to reach the
// programmer and act (a few frames of 521 us).
constexpr std::uint64_t kCommandsInFlightUs = 10'000;

// value as an index below n, whatever its sign.
std::uint32_t Index(std::int32_t value, std::uint32_t n) {
  return static_cast<std::uint32_t>(value) % n;
}

bool SameRecord(const DriverState& a, const DriverState& b) {
  return a.mwAddressBits == b.mwAddressBits && a.mwByteOrg == b.mwByteOrg &&
         a.mwProtectSupport == b.mwProtectSupport && a.bitDelayCount == b.bitDelayCount &&
         a.externalPower == b.externalPower && a.i2cLineInit == b.i2cLineInit &&
         a.linkOpen == b.linkOpen && a.i2cWordAddress == b.i2cWordAddress &&
         a.i2cAuxOff == b.i2cAuxOff && a.portNumber == b.portNumber && a.commPort == b.commPort;
}

// The bytes a Microwire write export sends: its count, or 1 or 2.
std::int32_t MwWriteBytes(Op op, const Harness::Outcome& out) {
  if (op == Op::kMwWrite) return out.count;
  return op == Op::kMwWriteByte ? 1 : 2;
}

}  // namespace

Harness::Harness(Rig& rig) : rig_(rig), ledger_(rig.part().Memory()) {
  rig_.clock().onPump = [this] { OnPump(); };
}

Harness::~Harness() { rig_.clock().onPump = nullptr; }

std::string Harness::Run(const Call& call) {
  ++coverage_.steps[static_cast<std::size_t>(call.op) % coverage_.steps.size()];
  const std::string wrong =
      static_cast<int>(call.op) < kExportCount ? RunExport(call) : Switch(call);
  return wrong.empty() ? wrong : Describe(call) + ": " + wrong;
}

std::string Harness::Finish() {
  Call call;
  call.op = Op::kPartBusy;
  call.a = -1;
  std::string wrong = Run(call);
  call.op = Op::kWait;
  call.a = 50;  // ms: longer than any write cycle
  if (wrong.empty()) wrong = Run(call);
  return wrong;
}

Harness::Before Harness::TakeBefore() {
  sim::Programmer& main = rig_.main();
  main.Update();
  Before before;
  before.state = State();
  before.portOpen = State().commPort->IsOpen();
  before.channelPort = State().commPort->portNumber;
  before.traffic = rig_.Traffic();
  before.trouble = main.faults.vanishAfter >= 0 || main.Vanished();
  before.throwArmed = throwArmed_;
  before.partBusy = rig_.part().Busy(rig_.clock().NowUs());
  before.aux = main.pins().aux;
  before.select = main.pins().select;
  before.faults = main.faults;
  if (const PartView part = rig_.part(); part.i2c != nullptr)
    before.acksLeft = part.i2c->faults.acksLeft;
  before.nowUs = rig_.clock().NowUs();
  return before;
}

std::string Harness::RunExport(const Call& call) {
  const Before before = TakeBefore();
  CountFaults(before);
  pumpThrew_ = false;
  const bool vanishedBefore = rig_.main().Vanished();
  const Outcome out = Execute(call);
  const sim::Programmer& main = rig_.main();
  if (!vanishedBefore && (main.Vanished() || (before.faults.vanishAfter > 0 &&
                                              main.faults.vanishAfter == 0 && !main.IsOpen())))
    ++coverage_.vanished;
  // The programmer answers in order: an echo it holds back delays every
  // reply after it, across port closes too.
  if (before.faults.echo == sim::EchoFault::kLate)
    echoBacklogUs_ = rig_.clock().NowUs() + sim::kLateEchoUs + 10'000;
  // An export cut short may leave a select or release on the wire, acting
  // in the next call.
  if (main.Vanished()) CutShort();
  if (trace) {
    const PartView part = rig_.part();
    std::fprintf(stderr, "  %s -> %d (link %d, at %llu us", Describe(call).c_str(), out.result,
                 State().linkOpen, static_cast<unsigned long long>(rig_.clock().NowUs()));
    if (part.mw != nullptr)
      std::fprintf(stderr, "; 93xx %s%s%sprotect %s%d", part.mw->writeEnabled() ? "enabled " : "",
                   part.mw->busy() ? "busy " : "", part.mw->locked() ? "locked " : "",
                   part.mw->protectCleared() ? "cleared " : "", part.mw->protectAddress());
    std::fprintf(stderr, ")\n");
  }
  std::string wrong = CheckExport(call, before, out);
  if (wrong.empty()) wrong = FollowWrites(call, before, out);
  cutShortNow_ = false;
  return wrong;
}

std::string Harness::Switch(const Call& call) {
  if (trace) std::fprintf(stderr, "  %s\n", Describe(call).c_str());
  sim::Programmer& main = rig_.main();
  const PartView part = rig_.part();
  switch (call.op) {
    case Op::kEchoFault: {
      constexpr sim::EchoFault kEchoes[] = {sim::EchoFault::kNormal, sim::EchoFault::kNone,
                                            sim::EchoFault::kWrong, sim::EchoFault::kLate};
      main.faults.echo = kEchoes[Index(call.a, std::size(kEchoes))];
      break;
    }
    case Op::kStatusFault: {
      constexpr sim::StatusFault kStatuses[] = {sim::StatusFault::kNormal, sim::StatusFault::kOn,
                                                sim::StatusFault::kOff};
      main.faults.status = kStatuses[Index(call.a, std::size(kStatuses))];
      break;
    }
    case Op::kPartAbsent:
      if (part.i2c != nullptr) part.i2c->faults.absent = call.a != 0;
      if (part.mw != nullptr) part.mw->faults().absent = call.a != 0;
      break;
    case Op::kPartAckLimit:
      if (part.i2c != nullptr) part.i2c->faults.acksLeft = call.a < 0 ? -1 : call.a % 1024;
      break;
    case Op::kPartBusy:
      if (part.i2c != nullptr) part.i2c->faults.cyclesLeft = call.a < 0 ? -1 : call.a % 16;
      if (part.mw != nullptr) part.mw->faults().cyclesBeforeStuck = call.a < 0 ? -1 : call.a % 16;
      break;
    case Op::kPortVanish:
      main.faults.vanishAfter = call.a < 0 ? -1 : call.a % 4096;
      break;
    case Op::kWait:
      rig_.clock().Advance(std::uint64_t{Index(call.a, 10'000)} * 1000);
      break;
    case Op::kPumpThrows:
      throwArmed_ = true;
      break;
    case Op::kPumpReenters: {
      Call nested = call;
      nested.op = static_cast<Op>(Index(call.a, kExportCount));
      nested.a = call.b;
      nested.b = call.c;
      nested.c = call.d;
      nested.d = 0;
      reentry_ = nested;
      break;
    }
    default:
      break;
  }
  return CheckMemory();
}

std::string Harness::FollowWrites(const Call& call, const Before& before, const Outcome& out) {
  const PartView part = rig_.part();
  // Only transfers on a link to COM1 reach its part; anything else must
  // leave it as it is.
  const bool toCom1 = before.portOpen && before.channelPort == 1;
  if (rig_.Traffic() == before.traffic || !toCom1) return CheckMemory();
  const bool vanished = rig_.main().Vanished();
  if (dirty_) {
    // Anything goes until the part is at rest again (CheckMemory).
  } else if (part.i2c != nullptr && IsI2cFrame(call.op)) {
    const I2cMap map(*part.i2c, part.pins, before.state);
    if (!map.Matches()) {
      ledger_.AnythingGoes();
    } else if (IsWrite(call.op) && (out.result > 0 || vanished) && map.Addressed(call.a)) {
      // Acknowledged bytes are programmed after the stop; a frame cut off
      // by a vanishing port has none (and reports 0), and a later port close
      // may give one to whatever was acknowledged.
      const std::uint32_t start = map.Start(call.a, call.b);
      const auto sent = static_cast<std::int32_t>(out.sent.size());
      for (std::int32_t i = 0; i < (vanished ? sent : out.result); ++i) {
        const std::uint32_t cell = map.WriteCell(start, i);
        const std::uint8_t value = out.sent[static_cast<std::size_t>(i)];
        if (vanished) {
          ledger_.Uncertain(cell, value);
        } else {
          ledger_.Reported(cell, value);
        }
      }
      if (!vanished) coverage_.cellsReported += static_cast<std::uint64_t>(out.result);
    }
  } else if (part.mw != nullptr && (IsMwTransfer(call.op) || IsMwSec(call.op)) &&
             before.faults.status == sim::StatusFault::kOff) {
    // The select reads as confirmed before the programmer has raised chip
    // select: the first bits of every instruction reach a deselected chip,
    // the rest may decode as any instruction.
    ledger_.AnythingGoes();
  } else if (part.mw != nullptr && IsMwSec(call.op)) {
    // Without a protect register, PRCLEAR is an ERASE of the last unit.
    if (!part.mw->geometry().protectRegister || !MwMap(*part.mw, before.state).Matches())
      ledger_.AnythingGoes();
  } else if (part.mw != nullptr && IsMwTransfer(call.op) && IsWrite(call.op)) {
    const MwMap map(*part.mw, before.state);
    if (!map.Matches() || (before.aux && part.mw->geometry().protectRegister)) {
      ledger_.AnythingGoes();  // the frames mean other instructions to this chip
    } else if (!part.mw->faults().absent) {
      const std::int32_t unitBytes = map.UnitBytes();
      const std::int32_t units = map.Units(MwWriteBytes(call.op, out));
      const std::int32_t reported = out.result / unitBytes;
      // A vanishing port loses the report of the unit under way; an
      // exception from the pump loses the whole result.
      const std::int32_t last = pumpThrew_ ? units : vanished ? reported + 1 : reported;
      for (std::int32_t i = 0; i < std::min(units, last); ++i) {
        const std::uint32_t unit = map.Unit(call.a, i);
        if (map.Protected(unit)) continue;  // the chip refuses it silently
        for (std::int32_t k = 0; k < unitBytes; ++k) {
          const auto cell =
              unit * static_cast<std::uint32_t>(unitBytes) + static_cast<std::uint32_t>(k);
          const std::uint8_t value = out.sent[static_cast<std::size_t>(i * unitBytes + k)];
          if (i < reported) {
            ledger_.Reported(cell, value);
          } else {
            ledger_.Uncertain(cell, value);
          }
        }
        if (i < reported) coverage_.cellsReported += static_cast<std::uint64_t>(unitBytes);
      }
    }
  }
  return CheckMemory();
}

std::string Harness::CheckMemory() {
  rig_.main().Update();
  const PartView part = rig_.part();
  const bool idle = !part.Busy(rig_.clock().NowUs());
  // A 24xx left inside a frame (a vanishing port cut it off) or a 93xx left
  // selected (its release never came) takes later traffic as bus data or
  // instruction bits that no export reports as a write.
  const bool loose = (part.i2c != nullptr && part.i2c->InTransaction()) ||
                     (part.mw != nullptr && rig_.main().pins().select) || InFlight();
  const std::span<const std::uint8_t> memory = part.Memory();
  if (memory.empty()) return "";
  std::string wrong;
  if (loose && !dirty_) {
    // What was reported up to now is held to the ledger before stray writes
    // are let through: a write reported and lost stays a finding.
    wrong = ledger_.Check(memory, idle);
  }
  dirty_ = dirty_ || loose;
  if (dirty_) {
    ledger_.AnythingGoes();
    if (!loose && idle) dirty_ = false;  // at rest: the ledger starts afresh from here
  }
  if (wrong.empty()) wrong = ledger_.Check(memory, idle);
  return wrong.empty() ? wrong : "memory " + wrong;
}

void Harness::CountFaults(const Before& before) {
  switch (before.faults.echo) {
    case sim::EchoFault::kNone:
      ++coverage_.echoNone;
      break;
    case sim::EchoFault::kWrong:
      ++coverage_.echoWrong;
      break;
    case sim::EchoFault::kLate:
      ++coverage_.echoLate;
      break;
    case sim::EchoFault::kNormal:
      break;
  }
  if (before.faults.status == sim::StatusFault::kOn) ++coverage_.statusOn;
  if (before.faults.status == sim::StatusFault::kOff) ++coverage_.statusOff;
  const PartView part = rig_.part();
  if (part.i2c != nullptr) {
    coverage_.partAbsent += part.i2c->faults.absent;
    coverage_.ackLimit += part.i2c->faults.acksLeft >= 0;
    coverage_.partBusy += part.i2c->faults.cyclesLeft >= 0;
  }
  if (part.mw != nullptr) {
    coverage_.partAbsent += part.mw->faults().absent;
    coverage_.partBusy += part.mw->faults().cyclesBeforeStuck >= 0;
  }
}

void Harness::CutShort() {
  looseUntilUs_ = rig_.clock().NowUs() + kCommandsInFlightUs;
  cutShortNow_ = true;
}

bool Harness::InFlight() const { return !cutShortNow_ && rig_.clock().NowUs() < looseUntilUs_; }

void Harness::OnPump() {
  if (throwArmed_) {
    throwArmed_ = false;
    pumpThrew_ = true;
    ++coverage_.pumpThrew;
    CutShort();
    throw std::runtime_error("a host handler failed");
  }
  if (!reentry_) return;
  const Call nested = *reentry_;
  reentry_.reset();
  ++coverage_.reentered;
  const DriverState record = State();
  const bool portOpen = State().commPort->IsOpen();
  const std::uint64_t traffic = rig_.Traffic();
  const Outcome out = Execute(nested);
  std::string wrong;
  if (rig_.Traffic() != traffic) {
    wrong = "sent port operations";
  } else if (!IsSetup(nested.op) && out.result != FailureResult(nested.op)) {
    wrong = "returned " + std::to_string(out.result);
  } else if (!SameRecord(record, State()) || portOpen != State().commPort->IsOpen()) {
    wrong = "changed the record or the port";
  } else if (!BufferUntouched(out) || (nested.op == Op::kMwSecRead && out.out != kUntouchedOut)) {
    wrong = "touched its buffer";
  }
  if (!wrong.empty() && pumpBroken_.empty())
    pumpBroken_ = Describe(nested) + ", called from the host's message pump, " + wrong;
}

void Coverage::Add(const Coverage& other) {
  for (std::size_t i = 0; i < steps.size(); ++i) steps[i] += other.steps[i];
  echoNone += other.echoNone;
  echoWrong += other.echoWrong;
  echoLate += other.echoLate;
  statusOn += other.statusOn;
  statusOff += other.statusOff;
  partAbsent += other.partAbsent;
  ackLimit += other.ackLimit;
  partBusy += other.partBusy;
  vanished += other.vanished;
  pumpThrew += other.pumpThrew;
  reentered += other.reentered;
  refusals += other.refusals;
  exact += other.exact;
  cellsReported += other.cellsReported;
  poweredOn += other.poweredOn;
}

std::string Coverage::Report() const {
  std::string text = "calls:";
  for (std::size_t i = 0; i < steps.size(); ++i)
    text += " " + std::string(OpName(static_cast<Op>(i))) + "=" + std::to_string(steps[i]);
  const std::pair<const char*, std::uint64_t> lines[] = {
      {"exports with the probe unanswered", echoNone},
      {"exports with a wrong byte before the echo", echoWrong},
      {"exports with the echo too late", echoLate},
      {"exports with the status line stuck on", statusOn},
      {"exports with the status line stuck off", statusOff},
      {"exports with the part absent", partAbsent},
      {"exports with a 24xx that stops acknowledging", ackLimit},
      {"exports with a part that stays busy", partBusy},
      {"ports that vanished in the middle of an export", vanished},
      {"exceptions thrown into an export by the message pump", pumpThrew},
      {"exports called from the message pump (refused)", reentered},
      {"calls checked to send nothing", refusals},
      {"results checked exactly against the part", exact},
      {"reported writes followed into the part (bytes)", cellsReported},
      {"power-ons that opened a link", poweredOn},
  };
  for (const auto& [what, count] : lines) text += "\n  " + std::to_string(count) + " " + what;
  return text;
}

}  // namespace oru::robust
