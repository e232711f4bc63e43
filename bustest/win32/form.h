// The panel's one window on Windows, built of native controls: the form
// description's labels, edit boxes, group boxes, push buttons and check
// box, each at its place in the client area (a button inside a group box
// lies at the group box's position plus its own), in the form's font. Each
// button runs one of the panel's handlers (handlers.h); the window keeps no
// state of its own.
#pragma once

#include <windows.h>

// The window's class and caption.
inline constexpr wchar_t kFormClass[] = L"TForm1";
inline constexpr wchar_t kFormCaption[] = L"Form1";

// Control identifiers (GetDlgCtrlID), for the form's own use and for tests
// that look at the window from outside. None is IDOK or IDCANCEL, which the
// dialog manager sends for Enter and Esc.
enum ControlId : int {
  kLabel1 = 301,
  kLabel2 = 302,
  kEdit1 = 201,
  kEdit2 = 202,
  kGroupBox1 = 401,
  kButton1 = 101,  // I2C PowerOn; Button2 to Button8 follow
  kButton8 = 108,
  kGroupBox2 = 402,
  kExtPower = 501,
};

// Registers the window class and creates the window with its controls,
// shown. Null when that fails.
HWND CreateForm1(HINSTANCE instance, int show);
