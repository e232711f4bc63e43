/*
 * A hook that panel_probe sets on the panel's thread, so that Windows runs
 * it inside the panel's process: there the font a control draws with can be
 * read (a font object belongs to the process that made it). On the probe's
 * registered message it writes the control's LOGFONTW into the probe's
 * named shared memory.
 */
#include "font_hook.h"

#include <windows.h>

__declspec(dllexport) LRESULT CALLBACK FontHookProc(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* call = (const CWPSTRUCT*)lParam;
  if (code == HC_ACTION && call->message == RegisterWindowMessageW(kFontQueryMessage)) {
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, kFontQueryMapping);
    struct FontAnswer* answer =
        mapping ? (struct FontAnswer*)MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof *answer)
                : NULL;
    if (answer != NULL) {
      const HFONT font = (HFONT)SendMessageW(call->hwnd, WM_GETFONT, 0, 0);
      answer->read = font != NULL &&
                     GetObjectW(font, sizeof answer->font, &answer->font) == sizeof answer->font;
      UnmapViewOfFile(answer);
    }
    if (mapping != NULL) CloseHandle(mapping);
  }
  return CallNextHookEx(NULL, code, wParam, lParam);
}
