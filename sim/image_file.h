// A part's memory image on disk: loaded when the part is made, replaced
// atomically after every completed write cycle.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace oru::sim {

enum class ImageLoad : std::uint8_t {
  kLoaded,    // the file existed with exactly the expected size
  kAbsent,    // no such file: the part starts erased; the file comes at the first write
  kUnusable,  // wrong size or unreadable: the port must not open
};

// Reads path into image when it holds exactly image.size() bytes; leaves
// image as it was otherwise.
ImageLoad LoadImage(const std::string& path, std::vector<std::uint8_t>& image);

// Replaces path with bytes: written to a temporary file beside it, then
// renamed over it, so a reader (or a process dying midway) sees the old
// image or the new one, never a mix. False when it could not be written.
bool SaveImage(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace oru::sim
