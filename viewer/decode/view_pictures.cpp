/*
 * Copies the display buffer into top-first RGB bitmaps, shifting it one pixel right. The Large
 * bitmap samples the Small one by nearest neighbour.
 */
#include "viewer/decode/view_pictures.h"

#include "viewer/decode/window_decoder.h"

namespace kal {

std::vector<std::uint8_t> smallViewPicture(const std::vector<std::uint8_t>& display) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kSmallPictureWidth) * kSmallPictureHeight * 3, 0);
  for (int j = 0; j < kSmallPictureHeight; ++j) {
    // Display row 0 is the bottom, so buffer row j goes to bitmap row 109 − j.
    std::uint8_t* out = rgb.data() + static_cast<std::size_t>(kSmallPictureHeight - 1 - j) * kSmallPictureWidth * 3;
    for (int x = 0; x < kSmallPictureWidth; ++x) {
      // Column x reads buffer pixel x − 1. Only j = 0, x = 0 gives at = −3; column 0 of any other
      // row reads the last pixel of the row below.
      const long at = static_cast<long>(j) * kViewRowBytes + 3L * (x - 1);
      if (at < 0 || at + 2 >= static_cast<long>(display.size())) continue;  // stays black
      // Buffer pixels are blue, green, red; the bitmap is red first.
      out[3 * x + 0] = display[at + 2];
      out[3 * x + 1] = display[at + 1];
      out[3 * x + 2] = display[at + 0];
    }
  }
  return rgb;
}

std::vector<std::uint8_t> largeViewPicture(const std::vector<std::uint8_t>& display) {
  const std::vector<std::uint8_t> small = smallViewPicture(display);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kLargePictureWidth) * kLargePictureHeight * 3);
  for (int y = 0; y < kLargePictureHeight; ++y) {
    // Integer scaling picks the source pixel: y = 191 gives 191 * 110 / 192 = 109, x = 512 gives
    // 512 * 288 / 513 = 287, so the last source row and column are reached.
    const int sy = y * kSmallPictureHeight / kLargePictureHeight;
    for (int x = 0; x < kLargePictureWidth; ++x) {
      const int sx = x * kSmallPictureWidth / kLargePictureWidth;
      const std::uint8_t* in = small.data() + (static_cast<std::size_t>(sy) * kSmallPictureWidth + sx) * 3;
      std::uint8_t* out = rgb.data() + (static_cast<std::size_t>(y) * kLargePictureWidth + x) * 3;
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }
  return rgb;
}

}  // namespace kal
