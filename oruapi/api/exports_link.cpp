// The link's export.
#include "api/driver_state.h"
#include "api/export_call.h"
#include "link/link.h"
#include "oruapi.h"

using namespace oru;

extern "C" ORUAPI_API int32_t ORUAPI_CALL OruCheck(int32_t port) {
  return RunExport<int32_t>(0, [port] {
    if (port < 1) return 0;
    State().portNumber = port;
    return ProbeDevice() ? 1 : 0;
  });
}
