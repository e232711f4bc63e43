// Looks at the running panel from outside, as another program on the same
// desktop can: finds its window, lists its controls and reads or sets their
// state. One command per run, its answer on standard output as lines:
//
//   panel_probe layout         the window and every control (below)
//   panel_probe center ID      a control's middle, in screen coordinates: X Y
//   panel_probe text ID        a control's text through the A call, as hex bytes
//   panel_probe settext ID HEX sets a control's text through the A call
//   panel_probe check ID       a check box's state: 0 or 1
//   panel_probe view ID        an edit box's selection and its first visible
//                              character: START END FIRST
//   panel_probe close          asks the window to close (WM_CLOSE)
//
// layout prints
//   window LEFT TOP WIDTH HEIGHT CLASS CAPTION     (outer rectangle on the screen)
//   control ID CLASS LEFT TOP WIDTH HEIGHT TABSTOP TEXT   (rectangle in the client area)
//   font ID HANDLE HEIGHT CHARSET FACE|DRAWN       (the control's font: asked, then drawn;
//                                                   read in the panel's process by
//                                                   font_hook.dll, beside the probe, where
//                                                   the font object is not readable here)
//   formfont READ WRITE DRAWN                      (the form's font made here: the face it is
//                                                   drawn with, the widths of "Read Data" and
//                                                   "Write Data" in it)
//   tab ID ID ...                                  (the order Tab visits the controls)
// with texts in UTF-8. Exits 1 when the window does not appear within 30 s.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

extern "C" {
#include "font_hook.h"
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(size) - 1);
  return bytes;
}

HWND FindPanel() {
  for (int i = 0; i < 300; ++i) {
    const HWND form = FindWindowW(L"TForm1", L"Form1");
    if (form != nullptr && IsWindowVisible(form)) return form;
    Sleep(100);
  }
  return nullptr;
}

// The family of the font file that font is drawn with: the face asked for,
// or what Windows' font substitution put in its place (GetTextFace would
// give the name asked for in both cases).
std::string DrawnFace(HDC dc, HFONT font) {
  const HGDIOBJ old = SelectObject(dc, font);
  std::string face;
  const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
  if (size >= sizeof(OUTLINETEXTMETRICW)) {
    std::vector<char> metrics(size);
    auto* outline = reinterpret_cast<OUTLINETEXTMETRICW*>(metrics.data());
    if (GetOutlineTextMetricsW(dc, size, outline) != 0)
      face = Utf8(reinterpret_cast<const wchar_t*>(
          metrics.data() + reinterpret_cast<std::uintptr_t>(outline->otmpFamilyName)));
  }
  SelectObject(dc, old);
  return face;
}

BOOL CALLBACK Collect(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

// font_hook.dll's hook on the panel's thread: Windows runs it in the
// panel's process, where it reads a control's LOGFONT into shared memory.
class FontHook {
 public:
  explicit FontHook(HWND form) {
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  sizeof(FontAnswer), kFontQueryMapping);
    if (mapping_ != nullptr)
      answer_ = static_cast<FontAnswer*>(
          MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(FontAnswer)));
    module_ = LoadLibraryW(L"font_hook.dll");
    const auto proc = module_ != nullptr ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(
                                               GetProcAddress(module_, "FontHookProc")))
                                         : nullptr;
    if (proc != nullptr && answer_ != nullptr)
      hook_ =
          SetWindowsHookExW(WH_CALLWNDPROC, proc, module_, GetWindowThreadProcessId(form, nullptr));
  }
  ~FontHook() {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    if (answer_ != nullptr) UnmapViewOfFile(answer_);
    if (mapping_ != nullptr) CloseHandle(mapping_);
    if (module_ != nullptr) FreeLibrary(module_);
  }
  FontHook(const FontHook&) = delete;
  FontHook& operator=(const FontHook&) = delete;

  // The font control draws with, read in the panel; false when it cannot be.
  bool Read(HWND control, LOGFONTW& font) {
    if (hook_ == nullptr) return false;
    answer_->read = 0;
    SendMessageW(control, RegisterWindowMessageW(kFontQueryMessage), 0, 0);
    if (answer_->read == 0) return false;
    font = answer_->font;
    return true;
  }

 private:
  HANDLE mapping_ = nullptr;
  FontAnswer* answer_ = nullptr;
  HMODULE module_ = nullptr;
  HHOOK hook_ = nullptr;
};

void Layout(HWND form) {
  FontHook hook(form);
  RECT outer{};
  GetWindowRect(form, &outer);
  wchar_t name[256], text[512];
  GetClassNameW(form, name, 256);
  GetWindowTextW(form, text, 512);
  std::printf("window %ld %ld %ld %ld %s %s\n", outer.left, outer.top, outer.right - outer.left,
              outer.bottom - outer.top, Utf8(name).c_str(), Utf8(text).c_str());

  std::vector<HWND> children;
  EnumChildWindows(form, Collect, reinterpret_cast<LPARAM>(&children));
  const HDC dc = CreateCompatibleDC(nullptr);
  for (const HWND child : children) {
    RECT place{};
    GetWindowRect(child, &place);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&place), 2);
    GetClassNameW(child, name, 256);
    SendMessageW(child, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    const int id = GetDlgCtrlID(child);
    std::printf("control %d %s %ld %ld %ld %ld %d %s\n", id, Utf8(name).c_str(), place.left,
                place.top, place.right - place.left, place.bottom - place.top,
                (style & WS_TABSTOP) != 0 ? 1 : 0, Utf8(text).c_str());

    // A font is an object of the process that made it: where its LOGFONT
    // cannot be read from here (Wine), the hook reads it in the panel.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
    LOGFONTW asked{};
    if (font == nullptr || GetObjectW(font, sizeof asked, &asked) != sizeof asked) {
      if (!hook.Read(child, asked)) {
        std::printf("font %d %p unreadable\n", id, static_cast<void*>(font));
        continue;
      }
    }
    // Drawn here from the same description, as the panel's is.
    const HFONT same = CreateFontIndirectW(&asked);
    std::printf("font %d %p %ld %d %s|%s\n", id, static_cast<void*>(font), asked.lfHeight,
                asked.lfCharSet, Utf8(asked.lfFaceName).c_str(), DrawnFace(dc, same).c_str());
    DeleteObject(same);
  }

  // The form's font made here: the face it is drawn with, and the widths of
  // the labels' captions in it.
  const HFONT formFont = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_DONTCARE, L"ＭＳ Ｐゴシック");
  const HGDIOBJ old = SelectObject(dc, formFont);
  SIZE read{}, write{};
  GetTextExtentPoint32W(dc, L"Read Data", 9, &read);
  GetTextExtentPoint32W(dc, L"Write Data", 10, &write);
  SelectObject(dc, old);
  std::printf("formfont %ld %ld %s\n", read.cx, write.cx, DrawnFace(dc, formFont).c_str());
  DeleteObject(formFont);
  DeleteDC(dc);

  std::printf("tab");
  const HWND first = GetNextDlgTabItem(form, nullptr, FALSE);
  HWND at = first;
  for (int i = 0; at != nullptr && i < 32; ++i) {
    std::printf(" %d", GetDlgCtrlID(at));
    at = GetNextDlgTabItem(form, at, FALSE);
    if (at == first) break;
  }
  std::printf("\n");
}

std::string Hex(const std::string& bytes) {
  std::string text;
  char byte[3];
  for (const char c : bytes) {
    std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(c));
    text += byte;
  }
  return text;
}

std::string Unhex(const char* hex) {
  std::string bytes;
  for (std::size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2) {
    const char pair[3] = {hex[i], hex[i + 1], '\0'};
    bytes.push_back(static_cast<char>(std::strtoul(pair, nullptr, 16)));
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc < 2) {
    std::fputs(
        "usage: panel_probe layout | center ID | text ID | settext ID HEX | check ID | view ID | "
        "close\n",
        stderr);
    return 2;
  }
  const HWND form = FindPanel();
  if (form == nullptr) {
    std::fputs("panel_probe: no window TForm1 \"Form1\"\n", stderr);
    return 1;
  }
  const std::string command = argv[1];
  if (command == "layout") {
    Layout(form);
    return 0;
  }
  if (command == "close") return PostMessageW(form, WM_CLOSE, 0, 0) ? 0 : 1;
  if (argc < 3) return 2;
  const HWND control = GetDlgItem(form, std::atoi(argv[2]));
  if (control == nullptr) {
    std::fprintf(stderr, "panel_probe: no control %s\n", argv[2]);
    return 1;
  }
  if (command == "center") {
    RECT place{};
    GetWindowRect(control, &place);
    std::printf("%ld %ld\n", (place.left + place.right) / 2, (place.top + place.bottom) / 2);
  } else if (command == "text") {
    char text[1024] = "";
    const auto length =
        SendMessageA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    std::printf("%s\n", Hex(std::string(text, static_cast<std::size_t>(length))).c_str());
  } else if (command == "settext" && argc >= 4) {
    const std::string bytes = Unhex(argv[3]);
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(bytes.c_str()));
  } else if (command == "view") {
    const auto selection = static_cast<DWORD>(SendMessageW(control, EM_GETSEL, 0, 0));
    std::printf("%u %u %ld\n", LOWORD(selection), HIWORD(selection),
                static_cast<long>(SendMessageW(control, EM_GETFIRSTVISIBLELINE, 0, 0)));
  } else if (command == "check") {
    std::printf("%d\n", SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
  } else {
    return 2;
  }
  return 0;
}
