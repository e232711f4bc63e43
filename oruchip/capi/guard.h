// The boundary of every export: the thread's last message, and a call that
// turns whatever the engine throws into a result and that message, so no
// exception ever leaves the library.
#pragma once

#include <cstdint>
#include <string>

#include "oruchip.h"

namespace orutool::capi {

// Keeps text as this thread's last message.
void SetMessage(std::string text);

// This thread's last message ("" after a success).
const std::string& Message();

// Copies text into buffer as oruchip_last_message does: cut to size - 1
// bytes and NUL-terminated; returns the whole length.
std::int32_t CopyOut(const std::string& text, char* buffer, std::int32_t size);

// Fails with ORUCHIP_USAGE and text as the message.
std::int32_t Usage(const std::string& text);

}  // namespace orutool::capi
