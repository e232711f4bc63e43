// The Windows panel's entry routine: the window, then a plain message loop
// until it is closed. The dialog manager's IsDialogMessage gives the window
// Tab and Shift+Tab between its controls; a click made while the library
// waits for the programmer runs from the library's own pass over the
// queue. Returns 0.
#include <windows.h>

#include "form.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  const HWND form = CreateForm1(instance, show);
  if (form == nullptr) return 0;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(form, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
