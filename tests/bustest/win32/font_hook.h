/* What panel_probe and its hook in the panel's process share. */
#pragma once

#include <windows.h>

/* The message the probe sends a control to have the hook read its font. */
#define kFontQueryMessage L"oruapi.panel_probe.font"
/* The shared memory, made by the probe, that the hook writes. */
#define kFontQueryMapping L"oruapi.panel_probe.font"

struct FontAnswer {
  LONG read; /* 1: font holds the control's font */
  LOGFONTW font;
};
