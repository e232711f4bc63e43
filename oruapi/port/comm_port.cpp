#include "port/comm_port.h"

#include "port/port_map.h"

namespace oru {

bool CommPort::Open() noexcept {
  Close();
  try {
    device_ = OpenPortDevice(portNumber, SerialSettings{baudRate, timeoutMs});
  } catch (...) {
    device_.reset();
  }
  return IsOpen();
}

bool CommPort::Close() noexcept {
  if (device_) {
    device_->Purge();
    device_.reset();
  }
  return true;
}

void CommPort::Purge() noexcept {
  if (device_) device_->Purge();
}

bool CommPort::SetDtr(std::uint8_t on) noexcept {
  return device_ && device_->SetDtr(on != 0);
}

bool CommPort::SetRts(std::uint8_t on) noexcept {
  return device_ && device_->SetRts(on != 0);
}

bool CommPort::CtsOn() noexcept {
  return device_ && (device_->ModemStatus() & kModemCts) != 0;
}

bool CommPort::DsrOn() noexcept {
  return device_ && (device_->ModemStatus() & kModemDsr) != 0;
}

int CommPort::ReadByte() noexcept {
  return device_ ? device_->ReadByte() : -1;
}

int CommPort::Write(const std::uint8_t* data, std::int32_t count) noexcept {
  if (!device_ || data == nullptr || count <= 0) return 0;
  return device_->Write(data, count);
}

}  // namespace oru
