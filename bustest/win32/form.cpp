#include "form.h"

#include <cstddef>
#include <string>

#include "ansi_text.h"
#include "byte_limit.h"
#include "handlers.h"

namespace {

// The whole window, frame included: top-left on the screen, outer size.
constexpr RECT kWindow = {225, 139, 225 + 408, 139 + 221};

// The form's font: characters 12 pixels high.
constexpr wchar_t kFontFace[] = L"ＭＳ Ｐゴシック";
constexpr int kFontHeight = -12;

struct FormControl {
  int id;
  const wchar_t* windowClass;
  DWORD style;
  DWORD exStyle;
  int left, top, width, height;  // in the client area
  const wchar_t* text;
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_TABSTOP | WS_GROUP;  // a stop of its own for Tab and the arrows

// In creation order, which is the order of the window's children and so
// the order in which Tab visits those that take focus: Edit1, Edit2, the I2C
// group's buttons, the Microwire group's, ExtPower. Group boxes and labels
// take no focus. A group box comes before its buttons and is drawn behind
// them; its own place is where the buttons' offsets start.
constexpr int kGroup1Left = 8, kGroup1Top = 88, kGroup2Left = 200, kGroup2Top = 88;
const FormControl kControls[] = {
    {kLabel1, L"STATIC", kChild | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 16, 24, 54, 12, L"Read Data"},
    {kLabel2, L"STATIC", kChild | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 16, 56, 54, 12,
     L"Write Data"},
    {kEdit1, L"EDIT", kChild | kTab | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 108, 20, 121, 20, L"Edit1"},
    {kEdit2, L"EDIT", kChild | kTab | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 108, 48, 121, 20, L"Edit2"},
    {kGroupBox1, L"BUTTON", kChild | BS_GROUPBOX, 0, kGroup1Left, kGroup1Top, 185, 81, L"I2C"},
    {kButton1 + 0, L"BUTTON", kChild | kTab | BS_PUSHBUTTON, 0, kGroup1Left + 16, kGroup1Top + 16,
     75, 25, L"PowerOn"},
    {kButton1 + 1, L"BUTTON", kChild | kTab | BS_PUSHBUTTON, 0, kGroup1Left + 96, kGroup1Top + 16,
     75, 25, L"PowerOff"},
    {kButton1 + 2, L"BUTTON", kChild | kTab | BS_PUSHBUTTON, 0, kGroup1Left + 16, kGroup1Top + 48,
     75, 25, L"Read"},
    {kButton1 + 3, L"BUTTON", kChild | kTab | BS_PUSHBUTTON, 0, kGroup1Left + 96, kGroup1Top + 48,
     75, 25, L"Write"},
    {kGroupBox2, L"BUTTON", kChild | BS_GROUPBOX, 0, kGroup2Left, kGroup2Top, 185, 81,
     L"MciroWire"},
    {kButton1 + 4, L"BUTTON", kChild | kTab | BS_PUSHBUTTON, 0, kGroup2Left + 16, kGroup2Top + 16,
     75, 25, L"PowerOn"},
    {kButton1 + 5, L"BUTTON", kChild | kTab | BS_PUSHBUTTON, 0, kGroup2Left + 96, kGroup2Top + 16,
     75, 25, L"PowerOff"},
    {kButton1 + 6, L"BUTTON", kChild | kTab | BS_PUSHBUTTON, 0, kGroup2Left + 16, kGroup2Top + 48,
     75, 25, L"Read"},
    {kButton1 + 7, L"BUTTON", kChild | kTab | BS_PUSHBUTTON, 0, kGroup2Left + 96, kGroup2Top + 48,
     75, 25, L"Write"},
    {kExtPower, L"BUTTON", kChild | kTab | BS_AUTOCHECKBOX, 0, 276, 64, 109, 17, L"外部電源を使用"},
};

// The font every control takes; made with the window, deleted with it.
HFONT formFont = nullptr;

HWND Control(HWND form, int id) { return GetDlgItem(form, id); }

bool ExtPowerChecked(HWND form) {
  return SendMessageW(Control(form, kExtPower), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Shows a read's bytes in Edit1, from the start of the text.
void ShowRead(HWND form, const std::string& bytes) {
  const HWND edit1 = Control(form, kEdit1);
  SetAnsiText(edit1, bytes);
  SendMessageW(edit1, EM_SETSEL, 0, 0);
  SendMessageW(edit1, EM_SCROLLCARET, 0, 0);
}

void Click(HWND form, int id) {
  switch (id - kButton1 + 1) {
    case 1:
      bustest::I2cPowerOnClick(ExtPowerChecked(form));
      break;
    case 2:
      bustest::I2cPowerOffClick();
      break;
    case 3:
      ShowRead(form, bustest::I2cReadClick());
      break;
    case 4:
      bustest::I2cWriteClick(AnsiText(Control(form, kEdit2)));
      break;
    case 5:
      bustest::MwPowerOnClick(ExtPowerChecked(form));
      break;
    case 6:
      bustest::MwPowerOffClick();
      break;
    case 7:
      ShowRead(form, bustest::MwReadClick());
      break;
    case 8:
      bustest::MwWriteClick(AnsiText(Control(form, kEdit2)));
      break;
    default:
      break;
  }
}

// A label is as wide as its caption in the form's font, at least as the
// description gives it, as an auto-sized label is: the substitute face's
// Latin letters may be a little wider than the original's.
int LabelWidth(HWND label, int width) {
  const HDC dc = GetDC(label);
  const HGDIOBJ old = SelectObject(dc, formFont);
  wchar_t text[64];
  const int length = GetWindowTextW(label, text, 64);
  SIZE size{};
  if (GetTextExtentPoint32W(dc, text, length, &size) && size.cx > width) width = size.cx;
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  return width;
}

bool CreateControls(HWND form, HINSTANCE instance) {
  formFont = CreateFontW(kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, kFontFace);
  for (const FormControl& row : kControls) {
    const HWND control = CreateWindowExW(
        row.exStyle, row.windowClass, row.text, row.style, row.left, row.top, row.width, row.height,
        form, reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), instance, nullptr);
    if (control == nullptr) return false;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(formFont), FALSE);
    if (row.id == kLabel1 || row.id == kLabel2)
      SetWindowPos(control, nullptr, 0, 0, LabelWidth(control, row.width), row.height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return LimitAnsiBytes(Control(form, kEdit2), bustest::kMaxTextBytes);
}

LRESULT CALLBACK FormProc(HWND form, UINT message, WPARAM wParam, LPARAM lParam) {
  // No exception leaves for Windows: a click that fails for want of memory
  // has no effect.
  try {
    switch (message) {
      case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        return CreateControls(form, create->hInstance) ? 0 : -1;
      }
      case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) >= kButton1 &&
            LOWORD(wParam) <= kButton8)
          Click(form, LOWORD(wParam));
        return 0;
      case WM_ACTIVATE:
        // The first control that takes focus gets it when the window does.
        if (LOWORD(wParam) != WA_INACTIVE && GetFocus() == nullptr) SetFocus(Control(form, kEdit1));
        return 0;
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
      case WM_NCDESTROY:
        if (formFont != nullptr) DeleteObject(formFont);
        formFont = nullptr;
        break;
      default:
        break;
    }
  } catch (...) {
    return 0;
  }
  return DefWindowProcW(form, message, wParam, lParam);
}

}  // namespace

HWND CreateForm1(HINSTANCE instance, int show) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = FormProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = kFormClass;
  if (RegisterClassExW(&windowClass) == 0) return nullptr;

  const HWND form =
      CreateWindowExW(0, kFormClass, kFormCaption, WS_OVERLAPPEDWINDOW, kWindow.left, kWindow.top,
                      kWindow.right - kWindow.left, kWindow.bottom - kWindow.top, nullptr, nullptr,
                      instance, nullptr);
  if (form == nullptr) return nullptr;
  ShowWindow(form, show);
  UpdateWindow(form);
  return form;
}
