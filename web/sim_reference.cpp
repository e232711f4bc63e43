// The port calls of a whole read on the simulated programmer, for holding
// the Web Serial channel's calls against those of the native channel.
//
// The read is the page's own (oruchip open, read, close) on a virtual clock
// on which every port call takes a millisecond, as a USB serial adapter's
// control request takes at least one USB frame. So a command byte (one
// frame at 19200 baud, ~521 us) has acted by the next call, as on a
// programmer that answers at once, and the number of status samples does
// not depend on how fast the page happens to run.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oruchip.h"
#include "platform/platform.h"
#include "sim/programmer.h"
#include "support/virtual_clock.h"

namespace {

// The time one port call takes on the virtual clock.
constexpr std::uint64_t kPortCallUs = 1000;

// Installs clock as the platform and the programmer's observer, and the
// simulated programmer of config as port 1, for its lifetime.
class ReferenceRun {
 public:
  ReferenceRun(oru::testing::VirtualClock& clock, const std::string& config) : platform_(clock) {
    if (const char* port = std::getenv("ORUAPI_COM1")) port_ = port;
    setenv("ORUAPI_COM1", ("sim:" + config).c_str(), 1);
  }
  ~ReferenceRun() {
    if (port_) {
      setenv("ORUAPI_COM1", port_->c_str(), 1);
    } else {
      unsetenv("ORUAPI_COM1");
    }
  }
  ReferenceRun(const ReferenceRun&) = delete;
  ReferenceRun& operator=(const ReferenceRun&) = delete;

 private:
  const oru::testing::ScopedPlatform platform_;  // the clock, until the run ends
  std::optional<std::string> port_;              // ORUAPI_COM1 before, if set
};

// The page's read: open the part as named, read it whole, close.
bool ReadWhole(const char* part) {
  oruchip_chip* chip = nullptr;
  if (oruchip_open(1, part, 0, 0, &chip) != ORUCHIP_OK) return false;
  std::vector<std::uint8_t> bytes(oruchip_size(chip));
  const bool read = oruchip_read(chip, 0, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                 nullptr, nullptr) == ORUCHIP_OK;
  return oruchip_close(chip) == ORUCHIP_OK && read;
}

}  // namespace

extern "C" {

// Reads the part (a name of the parts list, which the simulated programmer
// knows by the same name) whole from a simulated programmer holding the
// image file image, and returns the port calls the read made, as JSON:
// {"setDtr":n,"setRts":n,"modemStatus":n,"readByte":n,"write":n,"purge":n}.
// "" when the programmer cannot be made or the read fails. The text stays
// until the next call.
EMSCRIPTEN_KEEPALIVE const char* oruweb_sim_read_calls(const char* part, const char* image) {
  static std::string answer;
  answer.clear();
  if (part == nullptr || image == nullptr) return answer.c_str();
  try {
    const std::string config = std::string(part) + ",image=" + image;
    // From the real time on, so that a programmer made before finds its
    // last events in the past.
    oru::testing::VirtualClock clock(oru::CurrentPlatform().NowUs(), kPortCallUs);
    const ReferenceRun run(clock, config);
    const std::shared_ptr<oru::sim::Programmer> programmer = oru::sim::Attach(config);
    if (!programmer) return answer.c_str();
    const oru::sim::OperationCounts before = programmer->observed.counts;
    if (!ReadWhole(part)) return answer.c_str();
    const oru::sim::OperationCounts& after = programmer->observed.counts;
    const auto field = [](const char* name, std::uint64_t count) {
      return '"' + std::string(name) + "\":" + std::to_string(count);
    };
    answer = '{' + field("setDtr", after.setDtr - before.setDtr) + ',' +
             field("setRts", after.setRts - before.setRts) + ',' +
             field("modemStatus", after.modemStatus - before.modemStatus) + ',' +
             field("readByte", after.readByte - before.readByte) + ',' +
             field("write", after.write - before.write) + ',' +
             field("purge", after.purge - before.purge) + '}';
  } catch (...) {
    answer.clear();
  }
  return answer.c_str();
}

}  // extern "C"
