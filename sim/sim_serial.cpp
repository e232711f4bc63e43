#include "sim/sim_serial.h"

#include <cstdio>

#include "port/port_backend.h"
#include "sim/programmer.h"

namespace oru::sim {
namespace {

// An open port of a programmer; every operation is the programmer's own.
class SimulatedPort final : public SerialDevice {
 public:
  SimulatedPort(std::shared_ptr<Programmer> programmer, const SerialSettings& settings)
      : programmer_(std::move(programmer)), timeoutMs_(settings.timeoutMs) {}
  ~SimulatedPort() override { programmer_->Close(); }

  void Purge() override { programmer_->Purge(); }
  bool SetDtr(bool on) override { return programmer_->SetDtr(on); }
  bool SetRts(bool on) override { return programmer_->SetRts(on); }
  unsigned ModemStatus() override { return programmer_->ModemStatus(); }
  int ReadByte() override { return programmer_->ReadByte(timeoutMs_); }
  int Write(const std::uint8_t* data, int count) override {
    return programmer_->Write(data, count);
  }

 private:
  std::shared_ptr<Programmer> programmer_;  // held open by this port
  std::uint32_t timeoutMs_;                 // the open's read time-out
};

}  // namespace

std::unique_ptr<SerialDevice> OpenSimulatedPort(std::string config,
                                                const SerialSettings& settings) {
  std::shared_ptr<Programmer> programmer;
  try {
    std::string problem;
    programmer = Attach(config, &problem);
    if (!programmer) {
      // The line is the user's own: say which word to fix, on one line.
      std::fprintf(stderr, "oruapi: sim: %s\n", problem.c_str());
      return nullptr;
    }
    if (!programmer->Open(settings)) return nullptr;
    return std::make_unique<SimulatedPort>(programmer, settings);
  } catch (...) {  // out of memory: the port does not open
    if (programmer) programmer->Close();
    return nullptr;
  }
}

}  // namespace oru::sim

namespace oru {

// The simulated programmer is the port map's one backend beside the system's
// serial driver: ORUAPI_COM<n>=sim:<config>.
std::span<const PortBackend> PortBackends() {
  static constexpr PortBackend kBackends[] = {{"sim:", sim::OpenSimulatedPort}};
  return kBackends;
}

}  // namespace oru
