// An edit box that holds at most a given number of bytes of the ANSI code
// page. EM_LIMITTEXT counts characters, and a double-byte character takes
// two bytes: so every message that can change the text is watched, and an
// edit after which the text takes more bytes than allowed is undone whole
// (the text and the selection as they were before it), as a box that is
// full refuses a key. No byte of a text it keeps is ever dropped.
#pragma once

#include <windows.h>

#include <cstddef>

// Limits edit, a Unicode EDIT control, to maxBytes bytes. Returns false when
// its window procedure cannot be replaced.
bool LimitAnsiBytes(HWND edit, std::size_t maxBytes);
