#include "identify.h"

#include <algorithm>

#include "text.h"

namespace orutool {

bool Fits(const Identity& identity, const PartInfo& part) {
  return std::find(identity.parts.begin(), identity.parts.end(), &part) != identity.parts.end();
}

std::string PartNames(const std::vector<const PartInfo*>& parts) {
  std::string names;
  for (const PartInfo* part : parts) names += (names.empty() ? "" : ", ") + std::string(part->name);
  return names;
}

void NarrowBySize(Identity& identity, const ChipReader& read) {
  std::vector<std::uint32_t> sizes;
  for (const PartInfo* part : identity.parts) sizes.push_back(part->size);
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  if (sizes.size() < 2) return;

  // Four windows spread over the smallest size.
  const std::uint32_t step = sizes.front() / 4;
  const std::uint32_t width = std::min<std::uint32_t>(16, step);
  const auto sample = [&](std::uint32_t base) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t w = 0; w < 4; ++w) {
      const std::vector<std::uint8_t> window = read(base + w * step, width);
      bytes.insert(bytes.end(), window.begin(), window.end());
    }
    return bytes;
  };
  const std::vector<std::uint8_t> start = sample(0);
  const bool uniform =
      std::all_of(start.begin(), start.end(), [&](std::uint8_t b) { return b == start.front(); });

  std::uint32_t lower = sizes.front();
  std::uint32_t goesOn = 0;  // the largest size the content was seen to go on past
  std::vector<bool> repeats(sizes.size() - 1);
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
    repeats[i] = sample(sizes[i]) == start;
    if (!repeats[i]) {
      lower = sizes[i + 1];
      goesOn = sizes[i];
    }
  }
  std::uint32_t upper = sizes.back();
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
    if (sizes[i] >= lower && repeats[i] && !uniform) {
      upper = sizes[i];
      break;
    }
  }
  std::erase_if(identity.parts,
                [&](const PartInfo* part) { return part->size < lower || part->size > upper; });

  if (upper < sizes.back())
    identity.found += "; its content repeats at " + Hex(upper);
  else if (goesOn > 0)
    identity.found += "; its content goes on past " + Hex(goesOn);
  if (lower != upper && uniform) {
    identity.contentSilent = true;
    identity.found += "; its content is uniform (all " + HexByte(start.front()) +
                      "), so the size cannot be told from it";
  }
}

}  // namespace orutool
