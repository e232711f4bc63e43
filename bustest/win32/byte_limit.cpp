#include "byte_limit.h"

#include <string>

#include "ansi_text.h"

namespace {

// What the replaced procedure needs, kept in the control's properties.
constexpr wchar_t kOriginalProc[] = L"oruapi.bustest.edit.proc";
constexpr wchar_t kMaxBytes[] = L"oruapi.bustest.edit.max";

// The messages after which an edit box can hold a longer text: typed and
// composed characters, keys the box handles itself (Shift+Insert pastes),
// paste, undo, and text set from outside.
bool MayLengthen(UINT message) {
  switch (message) {
    case WM_CHAR:
    case WM_IME_CHAR:
    case WM_IME_COMPOSITION:
    case WM_KEYDOWN:
    case WM_PASTE:
    case WM_UNDO:
    case EM_UNDO:
    case EM_REPLACESEL:
    case WM_SETTEXT:
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK LimitedEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto original = reinterpret_cast<WNDPROC>(GetPropW(edit, kOriginalProc));
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropW(edit, kOriginalProc);
    RemovePropW(edit, kMaxBytes);
    return CallWindowProcW(original, edit, message, wParam, lParam);
  }
  if (!MayLengthen(message)) return CallWindowProcW(original, edit, message, wParam, lParam);

  const auto maxBytes = reinterpret_cast<std::size_t>(GetPropW(edit, kMaxBytes));
  const std::string before = AnsiText(edit);
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const LRESULT result = CallWindowProcW(original, edit, message, wParam, lParam);
  if (AnsiText(edit).size() > maxBytes) {
    // Undone through this procedure again: the old text fits, so it stays.
    SetAnsiText(edit, before);
    SendMessageW(edit, EM_SETSEL, start, end);
    return message == WM_SETTEXT ? FALSE : result;
  }
  return result;
}

}  // namespace

bool LimitAnsiBytes(HWND edit, std::size_t maxBytes) {
  // No text fits in fewer characters than bytes: a first, cheap bound.
  SendMessageW(edit, EM_LIMITTEXT, maxBytes, 0);
  const LONG_PTR original = GetWindowLongPtrW(edit, GWLP_WNDPROC);
  if (original == 0) return false;
  if (!SetPropW(edit, kOriginalProc, reinterpret_cast<HANDLE>(original)) ||
      !SetPropW(edit, kMaxBytes, reinterpret_cast<HANDLE>(maxBytes)))
    return false;
  return SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LimitedEditProc)) != 0;
}
