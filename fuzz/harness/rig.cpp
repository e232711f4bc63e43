/*
 * Builds the emulated environment for one fuzz case. Environment variables point COM ports at
 * simulated parts or at paths that cannot open. Three programmers with write logging are attached:
 * the chosen part, the same part held, and an empty socket. Helpers map fuzzed port numbers,
 * expose the main part, and count traffic, logged writes and open descriptors. Both the
 * constructor and the destructor close the link and reset the simulator, so each Rig starts and
 * ends from reset global state.
 */
#include "harness/rig.h"

#include <dirent.h>

#include <cstdlib>
#include <limits>

#include "link/link.h"

namespace oru::robust {
namespace {

constexpr std::int32_t kEmptySocketPort = 100;
constexpr std::int32_t kTopPort = std::numeric_limits<std::int32_t>::max();
constexpr int kPortsPointedAway = 64;

// What a port argument of 1 or more maps to, COM1 most often.
constexpr std::int32_t kPorts[] = {1, 1, 1, 1, 2, 3, 4, kEmptySocketPort, kTopPort};

// The constructor aborts when sim::Attach rejects a configuration built from these names.
constexpr std::string_view kPartNames[] = {
    "24c01", "24c02", "24c04", "24c08", "24c16", "24c32", "24c64", "24c128", "24c256", "24c512",
    "93c46", "93c56", "93c66", "93c76", "93c86", "93s46", "93s56", "93s66",  "none",
};

void SetPort(std::int32_t port, const std::string& value) {
  // The third argument overwrites any existing value, so a later call for the same port wins; e.g.
  // port 3 sets ORUAPI_COM3.
  setenv(("ORUAPI_COM" + std::to_string(port)).c_str(), value.c_str(), 1);
}

std::string Nowhere(std::int32_t port) {
  return "/nonexistent/oruapi-robust-COM" + std::to_string(port);
}

}  // namespace

std::string PartChoice::Config() const {
  std::string config(name);
  if (name.starts_with("24c")) config += ",addr=" + std::to_string(pins & 0x7);
  if (name.starts_with("93c") && byteOrg) config += ",org=8";
  return config;
}

std::span<const std::string_view> PartNames() { return kPartNames; }

void Rig::PointPortsAway() {
  // Ports 1 to 64 first get paths that cannot open. The lines below override port 4 and the
  // empty-socket port, and also cover kTopPort, which the loop does not reach.
  for (std::int32_t port = 1; port <= kPortsPointedAway; ++port) SetPort(port, Nowhere(port));
  SetPort(3, Nowhere(3));
  SetPort(4, "sim:no-such-part,key=value");
  SetPort(kEmptySocketPort, "sim:none");
  SetPort(kTopPort, Nowhere(kTopPort));
}

std::int32_t Rig::MapPort(std::int32_t raw) {
  if (raw < 1) return raw;
  // Ports below 1 pass through unchanged. Others cycle through the nine entries; e.g. raw 5 gives
  // index 4, port 2, and raw 10 gives index 0, port 1.
  return kPorts[static_cast<std::uint32_t>(raw - 1) % std::size(kPorts)];
}

void Rig::PointPortsAt(const PartChoice& part) {
  SetPort(1, "sim:" + part.Config());
  SetPort(2, "sim:" + part.Config() + ",held=1");
}

Rig::Rig(const PartChoice& part, std::uint64_t stepUs)
    : choice_(part), clock_(1'000'000'000, stepUs), platform_(clock_) {
  CloseLink();
  sim::ResetAll();
  // Resets every driver option but keeps the existing comm port object, which is then numbered 1.
  State() = DriverState{.commPort = State().commPort};
  State().commPort->portNumber = 1;
  main_ = sim::Attach(part.Config());
  held_ = sim::Attach(part.Config() + ",held=1");
  empty_ = sim::Attach("none");
  // Logging is needed for ForgetWrites to have records to count.
  for (auto* programmer : {main_.get(), held_.get(), empty_.get()})
    if (programmer != nullptr) programmer->logWrites = true;
  if (!main_ || !held_ || !empty_) std::abort();  // a part name of the table above is wrong
}

Rig::~Rig() {
  CloseLink();
  main_.reset();
  held_.reset();
  empty_.reset();
  sim::ResetAll();
}

sim::Programmer* Rig::ProgrammerOf(std::int32_t port) {
  if (port == 1) return main_.get();
  if (port == kEmptySocketPort) return empty_.get();
  return nullptr;
}

PartView Rig::part() {
  PartView view;
  // At most one cast succeeds; any other part type leaves both pointers null.
  view.i2c = dynamic_cast<sim::Eeprom24xx*>(&main_->part());
  view.mw = dynamic_cast<sim::Eeprom93xx*>(&main_->part());
  view.pins = choice_.pins & 0x7;
  return view;
}

std::uint64_t Rig::Traffic() const {
  std::uint64_t total = 0;
  for (const auto* programmer : {main_.get(), held_.get(), empty_.get()}) {
    const sim::OperationCounts& c = programmer->observed.counts;
    total += c.setDtr + c.setRts + c.modemStatus + c.readByte + c.write + c.purge + c.opens;
  }
  return total;
}

std::size_t Rig::ForgetWrites() {
  std::size_t writes = 0;
  for (auto* programmer : {main_.get(), held_.get(), empty_.get()}) {
    // Sums the records discarded across all three programmers.
    writes += programmer->observed.writes.size();
    programmer->observed.writes = std::vector<sim::WriteRecord>();  // its capacity freed too
  }
  return writes;
}

int Rig::OpenDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  // Returns -1 when /proc cannot be read.
  if (dir == nullptr) return -1;
  int count = 0;
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count - 3;  // ".", ".." and the directory's own descriptor
}

}  // namespace oru::robust
