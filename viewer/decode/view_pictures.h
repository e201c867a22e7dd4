// The display buffer as the viewer draws it, as plain RGB pictures (3 bytes per
// pixel, red first, top row first, rows tightly packed).
//
// The drawn bitmap starts one pixel before the buffer's first byte, so the
// picture is shifted one pixel to the right: bitmap column x of a row shows
// buffer pixel x - 1, column 0 shows the last pixel of the row below, and the
// bottom-left pixel, with nothing behind it, is black.
#pragma once

#include <cstdint>
#include <vector>

namespace kal {

inline constexpr int kSmallPictureWidth = 288;
inline constexpr int kSmallPictureHeight = 110;
inline constexpr int kLargePictureWidth = 513;
inline constexpr int kLargePictureHeight = 192;

// The Small drawing: the 110 picture rows at 1:1, 288 x 110.
std::vector<std::uint8_t> smallViewPicture(const std::vector<std::uint8_t>& display);

// The Large drawing: the Small drawing stretched to 513 x 192 by dropping and
// repeating whole pixels (nearest neighbour).
std::vector<std::uint8_t> largeViewPicture(const std::vector<std::uint8_t>& display);

}  // namespace kal
