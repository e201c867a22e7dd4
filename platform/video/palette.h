// A palette of at most 256 colours for an RGB picture (median cut over a
// 15-bit colour histogram), and the picture mapped to it: what a GIF needs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kal {

struct PalettePicture {
  std::vector<std::uint32_t> palette;  // 0xFFRRGGBB, at most 256 entries
  std::vector<std::uint8_t> indexes;   // one per pixel
};

// `rgb` holds red, green, blue triples. A picture of 256 colours or fewer is
// kept exactly; otherwise each pixel becomes the nearest palette colour to its
// 15-bit cell.
PalettePicture quantizeToPalette(std::span<const std::uint8_t> rgb);

}  // namespace kal
