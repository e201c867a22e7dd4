// The display buffer and the geometry of the drawn bitmap. Rows of 864 bytes hold
// 288 pixels of blue, green, red bytes; row 0 is the bottom of the picture. Time
// runs right to left (one group of three columns per line), carrier slots upward
// (one computed row every third row).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kal {

inline constexpr int kDisplayWidth = 288;
inline constexpr int kDisplayRowBytes = kDisplayWidth * 3;  // 864
inline constexpr int kDisplayRows = 601;
inline constexpr int kComputedRows = 128;  // rows 1, 4, ..., 382
inline constexpr int kLastComputedRow = 382;

// The drawn bitmap: 288 x 192, 24-bit, bottom-up, seen one pixel before the
// display buffer, so the picture lands one pixel to the right.
inline constexpr int kBitmapWidth = 288;
inline constexpr int kBitmapHeight = 192;

// The Large size shows this part of the bitmap (rows counted from the bottom)
// stretched to 288 x 192: the luma rows of the newer picture.
struct BitmapRect {
  int x, y, width, height;
};
inline constexpr BitmapRect kLargeSource{0, 28, 144, 108};

class DisplayBuffer {
 public:
  DisplayBuffer() : bytes_(kDisplayRows * kDisplayRowBytes, 0) {}

  std::uint8_t* row(int r) { return bytes_.data() + r * kDisplayRowBytes; }
  const std::uint8_t* row(int r) const { return bytes_.data() + r * kDisplayRowBytes; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::span<std::uint8_t> bytes() { return bytes_; }

  // Blue, green, red of bitmap pixel (x, y), y counted from the bottom; pixel
  // (0, 0) lies before the buffer and is black.
  void bitmapPixel(int x, int y, std::uint8_t bgr[3]) const;

  // The whole Small bitmap as top-down rows of red, green, blue bytes
  // (288 * 192 * 3 bytes), as it is drawn on screen.
  void drawSmall(std::span<std::uint8_t, kBitmapWidth * kBitmapHeight * 3> rgbTopDown) const;

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace kal
