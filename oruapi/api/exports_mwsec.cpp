// The protect-register exports of the Microwire family.
#include <cstdint>

#include "api/driver_state.h"
#include "api/export_call.h"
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

}  // namespace

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwSecRead(int32_t* out) {
  return RunExport<int32_t>(0, [out] {
    if (out == nullptr || !ProtectRegisterReachable()) return 0;
    *out = MwSecReadSequence();
    return 1;
  });
}

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwSecWrite(int32_t address) {
  return RunExport<int32_t>(0, [address] {
    if (!ProtectRegisterReachable()) return 0;
    MwSecWriteSequence(static_cast<std::uint16_t>(address));
    return 1;
  });
}

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwSecClear(void) {
  return RunExport<int32_t>(0, [] {
    if (!ProtectRegisterReachable()) return 0;
    MwSecClearSequence();
    return 1;
  });
}

extern "C" ORUAPI_API int32_t ORUAPI_CALL MwSecProtect(void) {
  return RunExport<int32_t>(0, [] {
    if (!ProtectRegisterReachable()) return 0;
    MwSecProtectSequence();
    return 1;
  });
}
