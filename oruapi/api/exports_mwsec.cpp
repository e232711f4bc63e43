// The protect-register exports of the Microwire family.
#include <cstdint>

#include "api/driver_state.h"
#include "api/export_call.h"
#include "link/link.h"
#include "microwire/mw_frame.h"
#include "microwire/mw_protect.h"
#include "oruapi.h"

using namespace oru;

namespace {

// The device was declared to have a protect register, a link is open and
// the address width fits a frame.
bool ProtectRegisterReachable() {
  const DriverState& state = State();
  return state.mwProtectSupport != 0 && state.linkOpen != 0 && MwCommandBitsUsable();
}

// 1 when the sequence just sent went through a sound port; 0 when the port
// failed under it (its instructions may not have reached the device).
std::int32_t Done() { return PortFailed() ? 0 : 1; }

}  // namespace

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwSecRead(int32_t* out) {
  return RunExport<int32_t>(0, [out] {
    if (out == nullptr || !ProtectRegisterReachable()) return 0;
    const std::int32_t value = MwSecReadSequence();
    if (PortFailed()) return 0;  // out untouched: the value is no device's
    *out = value;
    return 1;
  });
}

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwSecWrite(int32_t address) {
  return RunExport<int32_t>(0, [address] {
    if (!ProtectRegisterReachable()) return 0;
    MwSecWriteSequence(static_cast<std::uint16_t>(address));
    return Done();
  });
}

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwSecClear(void) {
  return RunExport<int32_t>(0, [] {
    if (!ProtectRegisterReachable()) return 0;
    MwSecClearSequence();
    return Done();
  });
}

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwSecProtect(void) {
  return RunExport<int32_t>(0, [] {
    if (!ProtectRegisterReachable()) return 0;
    MwSecProtectSequence();
    return Done();
  });
}
