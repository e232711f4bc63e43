#include "terminal/hexdump.h"

#include <algorithm>
#include <cstdio>

namespace orutool {

std::string HexDump(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  std::string out;
  bool squeezing = false;  // lines are being left out as repeats
  for (std::size_t pos = 0; pos < bytes.size(); pos += 16) {
    const std::span<const std::uint8_t> line =
        bytes.subspan(pos, std::min<std::size_t>(16, bytes.size() - pos));
    if (pos >= 16 && line.size() == 16 &&
        std::equal(line.begin(), line.end(),
                   bytes.begin() + static_cast<std::ptrdiff_t>(pos - 16))) {
      if (!squeezing) out += "*\n";
      squeezing = true;
      continue;
    }
    squeezing = false;
    char text[16];
    std::snprintf(text, sizeof text, "%08llx ", static_cast<unsigned long long>(address + pos));
    out += text;
    for (std::size_t i = 0; i < 16; ++i) {
      if (i == 8) out += ' ';
      if (i < line.size()) {
        std::snprintf(text, sizeof text, " %02x", line[i]);
        out += text;
      } else {
        out += "   ";
      }
    }
    out += "  |";
    for (std::uint8_t byte : line)
      out += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    out += "|\n";
  }
  char end[16];
  std::snprintf(end, sizeof end, "%08llx\n",
                static_cast<unsigned long long>(address + bytes.size()));
  return out + end;
}

}  // namespace orutool
