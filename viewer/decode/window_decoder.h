// Turns the picture window at a play position of a movie into the viewer's
// display buffer: running averages over the averaged frames, colour-difference
// rows, colour conversion with brightness and contrast, horizontal smoothing
// of each computed row and vertical interpolation between computed rows.
//
// Display geometry: rows of 288 pixels of blue, green, red bytes, row 0 at the
// bottom. Time runs right to left: window line g fills pixel columns
// 287 - 3g .. 285 - 3g, one per sub-line. Carrier rows are computed every third
// pixel row (rows 4, 7, ..., 109); the rows between are interpolated.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "formats/movie_frame.h"
#include "formats/movie_reader.h"

namespace kal {

inline constexpr int kWindowLines = 2 * kFrameLines;  // 96: two frames side by side
inline constexpr int kViewWidth = 288;
inline constexpr int kViewRows = 110;
inline constexpr int kViewRowBytes = 3 * kViewWidth;  // 864
inline constexpr int kViewBufferBytes = kViewRows * kViewRowBytes;
inline constexpr int kViewColourRows = 36;  // computed rows J = 1..36 at pixel row 3J + 1
inline constexpr int kMinAveraging = 1;
inline constexpr int kMaxAveraging = 16;

struct Bgr {
  std::uint8_t blue, green, red;
  bool operator==(const Bgr&) const = default;
};

// One pixel from luminance Y and the colour differences (running averages
// minus 128), with brightness b and contrast c.
Bgr viewerColour(double luma, double redDiff, double blueDiff, int brightness, int contrast);

// Smooths every computed row (4, 7, ..., 109) of a display buffer in place,
// right to left; pixels 0 and 287 keep their values.
void smoothViewRows(std::uint8_t* display);

// Fills the two rows above each of rows 1, 4, ..., 106 from it and the computed
// row three higher; row 1 is never written and stays black.
void interpolateViewRows(std::uint8_t* display);

class WindowDecoder {
 public:
  WindowDecoder();

  // Decodes the window at `position` with `averaging` frames (1..16) averaged.
  // Returns the position actually used: 0 when `position` is beyond the last
  // one the averaging allows. Bytes past the loaded data read as spaces.
  int decode(const LoadedMovie& movie, int position, int averaging, int brightness, int contrast);

  // kViewBufferBytes bytes, row 0 first.
  const std::vector<std::uint8_t>& display() const { return display_; }

  // Running average of sub-line u (1..3), window line g (0..95), slot s (10..58).
  double average(int subLine, int line, int slot) const { return planes_[planeIndex(subLine, line, slot)]; }

 private:
  static std::size_t planeIndex(int subLine, int line, int slot) {
    return (static_cast<std::size_t>(subLine - 1) * kWindowLines + line) * kFrameSlots + (slot - kFirstSlot);
  }
  void average(const LoadedMovie& movie, int position, int averaging);
  void convert(int brightness, int contrast);

  std::vector<double> planes_;  // [sub-line][window line][slot]
  std::vector<std::uint8_t> display_;
};

}  // namespace kal
