#include "ansi_text.h"

std::string AnsiText(HWND control) {
  // The A length may count more bytes than the text takes, never fewer.
  const int most = GetWindowTextLengthA(control);
  if (most <= 0) return {};
  std::string bytes(static_cast<std::size_t>(most) + 1, '\0');
  const int copied = GetWindowTextA(control, bytes.data(), most + 1);
  bytes.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return bytes;
}

void SetAnsiText(HWND control, const std::string& bytes) { SetWindowTextA(control, bytes.c_str()); }
