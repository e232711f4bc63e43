// A control's text as bytes of the system's ANSI code page, through the A
// calls: Shift-JIS on a Japanese Windows, cp1252 on a Western one. The
// controls are Unicode windows; Windows converts on the way.
#pragma once

#include <windows.h>

#include <string>

// The control's text as ANSI bytes, without the terminating zero byte.
std::string AnsiText(HWND control);

// Sets the control's text to ANSI bytes (no zero byte among them).
void SetAnsiText(HWND control, const std::string& bytes);
