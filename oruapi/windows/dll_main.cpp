// The DLL's entry routine. The loader calls it at process and thread attach
// and detach; every call runs the load-time step, which changes nothing
// after the first, and loading never fails on its account.
#include <windows.h>

#include "api/driver_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  oru::LoadTimeStep();
  return TRUE;
}
