// The Microwire family's exports: setup, power and transfers.
#include <cstdint>

#include "api/driver_state.h"
#include "api/export_call.h"
#include "api/power.h"
#include "link/link.h"
#include "microwire/mw_frame.h"
#include "microwire/mw_power.h"
#include "microwire/mw_transfer.h"
#include "oruapi.h"

using namespace oru;

namespace {

// A transfer may run: a link is open and the address width fits a frame.
bool TransferAllowed() { return State().linkOpen != 0 && MwCommandBitsUsable(); }

// A caller's buffer that cannot hold a positive count.
bool MissingBuffer(const void* buffer, std::int32_t count) {
  return buffer == nullptr && count > 0;
}

// The low bytes of value, least significant first.
struct ValueBytes {
  std::uint8_t bytes[4];  // value, little-endian
};
ValueBytes BytesOf(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return {{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
           static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}};
}

// MwReadByte / MwReadWord: count bytes at address into a value filled from
// its least significant byte; -1 when refused, nothing was read or the port
// failed under the read (its data line then reads high, not the device's).
std::int32_t ReadValue(std::int32_t address, std::int32_t count) {
  if (!TransferAllowed()) return -1;
  std::uint8_t bytes[2] = {0, 0};
  if (MwReadBlock(address, bytes, count) == 0 || PortFailed()) return -1;
  return bytes[0] | bytes[1] << 8;
}

// MwWriteByte / MwWriteWord: the low count bytes of value at address.
std::int32_t WriteValue(std::int32_t address, std::int32_t value, std::int32_t count) {
  if (!TransferAllowed()) return 0;
  const ValueBytes bytes = BytesOf(value);
  return MwWriteBlock(address, bytes.bytes, count);
}

}  // namespace

extern "C" ORUAPI_API void ORUAPI_CALL MwSetup(int32_t addressBits, int32_t byteOrg,
                                               int32_t protectSupport, int32_t externalPower) {
  RunExport([=] {
    DriverState& state = State();
    state.mwByteOrg = Flag(byteOrg);
    state.mwAddressBits = addressBits;
    state.mwProtectSupport = Flag(protectSupport);
    state.externalPower = Flag(externalPower);
  });
}

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwPowerOn(int32_t port) {
  return RunExport<int32_t>(0, [port] { return PowerOnExport(port, MwPowerOnSteps); });
}

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwPowerOff(void) {
  return RunExport<int32_t>(0, [] { return PowerOffExport(MwPowerOffSequence); });
}

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwRead(int32_t address, uint8_t* buffer, int32_t count) {
  return RunExport<int32_t>(0, [=] {
    if (!TransferAllowed() || MissingBuffer(buffer, count)) return 0;
    const std::int32_t read = MwReadBlock(address, buffer, count);
    return PortFailed() ? 0 : read;  // a failed port's bytes are no device's
  });
}

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwWrite(int32_t address, const uint8_t* data,
                                                  int32_t count) {
  return RunExport<int32_t>(0, [=] {
    if (!TransferAllowed() || MissingBuffer(data, count)) return 0;
    return MwWriteBlock(address, data, count);
  });
}

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwReadByte(int32_t address) {
  return RunExport<int32_t>(-1, [address] { return ReadValue(address, 1); });
}

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwWriteByte(int32_t address, int32_t value) {
  return RunExport<int32_t>(0, [=] { return WriteValue(address, value, 1); });
}

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwReadWord(int32_t address) {
  return RunExport<int32_t>(-1, [address] { return ReadValue(address, 2); });
}

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwWriteWord(int32_t address, int32_t value) {
  return RunExport<int32_t>(0, [=] { return WriteValue(address, value, 2); });
}
