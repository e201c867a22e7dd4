/*
 * Reads the drawn bitmap out of the display buffer one pixel late, then writes it top-down in red,
 * green, blue order for the screen.
 */
#include "receiver/picture/display_buffer.h"

namespace kal {

void DisplayBuffer::bitmapPixel(int x, int y, std::uint8_t bgr[3]) const {
  // The bitmap starts one pixel before the display buffer.
  const int at = y * kDisplayRowBytes + 3 * x - 3;
  // Only pixel (0, 0) gives -3; pixel (0, 1) reads 861, the last pixel of row 0.
  if (at < 0) {
    bgr[0] = bgr[1] = bgr[2] = 0;
    return;
  }
  bgr[0] = bytes_[at];
  bgr[1] = bytes_[at + 1];
  bgr[2] = bytes_[at + 2];
}

void DisplayBuffer::drawSmall(std::span<std::uint8_t, kBitmapWidth * kBitmapHeight * 3> rgbTopDown) const {
  for (int y = 0; y < kBitmapHeight; ++y) {
    std::uint8_t* out = rgbTopDown.data() + (kBitmapHeight - 1 - y) * kBitmapWidth * 3;
    for (int x = 0; x < kBitmapWidth; ++x) {
      std::uint8_t bgr[3];
      bitmapPixel(x, y, bgr);
      out[3 * x] = bgr[2];
      out[3 * x + 1] = bgr[1];
      out[3 * x + 2] = bgr[0];
    }
  }
}

}  // namespace kal
