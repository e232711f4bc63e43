// Every export, not yet wired to the engine: each refuses with ORUCHIP_USAGE.
#include "oruchip.h"
#include "oruchip/capi/guard.h"

using orutool::capi::CopyOut;
using orutool::capi::Message;
using orutool::capi::Usage;

namespace {
constexpr const char* kNotYet = "not implemented yet";
}

extern "C" {

ORUCHIP_API int32_t ORUCHIP_CALL oruchip_last_message(char* buffer, int32_t size) {
  return CopyOut(Message(), buffer, size);
}

ORUCHIP_API int32_t ORUCHIP_CALL oruchip_open(int32_t, const char*, int32_t, int32_t,
                                              oruchip_chip** chip) {
  if (chip != nullptr) *chip = nullptr;
  return Usage(kNotYet);
}

ORUCHIP_API int32_t ORUCHIP_CALL oruchip_close(oruchip_chip*) { return ORUCHIP_OK; }

ORUCHIP_API int32_t ORUCHIP_CALL oruchip_identity(const oruchip_chip*, int32_t, char*, int32_t) {
  return -1;
}

ORUCHIP_API uint32_t ORUCHIP_CALL oruchip_size(const oruchip_chip*) { return 0; }
ORUCHIP_API uint32_t ORUCHIP_CALL oruchip_unit(const oruchip_chip*) { return 0; }
ORUCHIP_API uint32_t ORUCHIP_CALL oruchip_done(const oruchip_chip*) { return 0; }

ORUCHIP_API int32_t ORUCHIP_CALL oruchip_read(oruchip_chip*, uint32_t, uint8_t*, uint32_t,
                                              oruchip_progress, void*) {
  return Usage(kNotYet);
}

ORUCHIP_API int32_t ORUCHIP_CALL oruchip_write(oruchip_chip*, uint32_t, const uint8_t*,
                                               const uint8_t*, uint32_t, int32_t, oruchip_progress,
                                               void*) {
  return Usage(kNotYet);
}

ORUCHIP_API int32_t ORUCHIP_CALL oruchip_verify(oruchip_chip*, uint32_t, const uint8_t*,
                                                const uint8_t*, uint32_t, oruchip_progress, void*) {
  return Usage(kNotYet);
}

ORUCHIP_API int32_t ORUCHIP_CALL oruchip_erase(oruchip_chip*, oruchip_progress, void*) {
  return Usage(kNotYet);
}

ORUCHIP_API int32_t ORUCHIP_CALL oruchip_blank(oruchip_chip*, uint32_t*, oruchip_progress, void*) {
  return Usage(kNotYet);
}

ORUCHIP_API int32_t ORUCHIP_CALL oruchip_protect_get(oruchip_chip*, uint32_t*, int32_t*) {
  return Usage(kNotYet);
}
ORUCHIP_API int32_t ORUCHIP_CALL oruchip_protect_set(oruchip_chip*, uint32_t) {
  return Usage(kNotYet);
}
ORUCHIP_API int32_t ORUCHIP_CALL oruchip_protect_clear(oruchip_chip*) { return Usage(kNotYet); }
ORUCHIP_API int32_t ORUCHIP_CALL oruchip_protect_lock(oruchip_chip*) { return Usage(kNotYet); }

ORUCHIP_API int32_t ORUCHIP_CALL oruchip_load_image(const char*, int32_t, uint8_t*, uint8_t*,
                                                    uint32_t, uint32_t*) {
  return Usage(kNotYet);
}

ORUCHIP_API int32_t ORUCHIP_CALL oruchip_save_image(const char*, int32_t, uint32_t, const uint8_t*,
                                                    const uint8_t*, uint32_t) {
  return Usage(kNotYet);
}

}  // extern "C"
