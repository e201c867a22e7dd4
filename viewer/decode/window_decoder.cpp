#include "viewer/decode/window_decoder.h"

#include <algorithm>
#include <cmath>

#include "formats/picture_rows.h"

namespace kal {
namespace {

// The colour factors are the single-precision values of these decimals; the
// arithmetic around them is double precision.
constexpr double kRedFromRedDiff = 1.1f;
constexpr double kGreenFromRedDiff = 0.4f;
constexpr double kGreenFromBlueDiff = 0.6f;
constexpr double kBlueFromBlueDiff = 2.2f;

// Nearest integer, ties to even (the default rounding mode), limited to a byte.
std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

// The first computed row is 4 (J = 1); row 1 stands in as an always-black
// computed row below it.
constexpr int computedRow(int j) { return 3 * j + 1; }

}  // namespace

Bgr viewerColour(double luma, double redDiff, double blueDiff, int brightness, int contrast) {
  const double gain = 20 - contrast;
  const double offset = 256 - brightness;
  const double red = gain * (luma + kRedFromRedDiff * redDiff) / 10 + offset;
  const double green = gain * (luma - kGreenFromRedDiff * redDiff - kGreenFromBlueDiff * blueDiff) / 10 + offset;
  const double blue = gain * (luma + kBlueFromBlueDiff * blueDiff) / 10 + offset;
  return {toByte(blue), toByte(green), toByte(red)};
}

void smoothViewRows(std::uint8_t* display) {
  smoothRows(display + computedRow(1) * kViewRowBytes, kViewColourRows, 3 * kViewRowBytes, kViewWidth);
}

void interpolateViewRows(std::uint8_t* display) {
  // From row 1 (black) over the computed rows 4, 7, ... 109.
  fillBetweenRows(display + kViewRowBytes, kViewColourRows, kViewRowBytes, true);
}

WindowDecoder::WindowDecoder()
    : planes_(static_cast<std::size_t>(kSubLines) * kWindowLines * kFrameSlots, 0.0), display_(kViewBufferBytes, 0) {}

int WindowDecoder::decode(const LoadedMovie& movie, int position, int averaging, int brightness, int contrast) {
  averaging = std::clamp(averaging, kMinAveraging, kMaxAveraging);
  if (position > movie.positionCount - averaging || position < 0) position = 0;
  average(movie, position, averaging);
  convert(brightness, contrast);
  smoothViewRows(display_.data());
  interpolateViewRows(display_.data());
  return position;
}

void WindowDecoder::average(const LoadedMovie& movie, int position, int averaging) {
  const double n = averaging;
  for (int u = 1; u <= kSubLines; ++u) {
    for (int g = 0; g < kWindowLines; ++g) {
      for (int s = kFirstSlot; s <= kLastSlot; ++s) {
        // Lines 48..95 of the window are lines 0..47 of the next frame, which
        // directly follows, so one offset formula covers the whole window.
        const std::size_t cell = static_cast<std::size_t>(g * kFrameSlots + (s - kFirstSlot)) * kSubLines + (u - 1);
        double& a = planes_[planeIndex(u, g, s)];
        for (int f = 0; f < averaging; ++f) {
          const std::size_t offset = static_cast<std::size_t>(position + f) * kFrameBytes + cell;
          a = (a * (n - 1) + movie.at(offset)) / n;
        }
      }
    }
  }
}

void WindowDecoder::convert(int brightness, int contrast) {
  for (int u = 1; u <= kSubLines; ++u) {
    for (int g = 0; g < kWindowLines; ++g) {
      const int x = kViewWidth - 1 - 3 * g - (u - 1);
      for (int j = 1; j <= kViewColourRows; ++j) {
        // Display rows 1..36 show luminance slots 11..46; each red-difference
        // slot covers 4 rows, each blue-difference slot 9.
        const double luma = average(u, g, kLumaFirstSlot + j);
        const double redDiff = average(u, g, kRedFirstSlot + (j - 1) / 4) - 128;
        const double blueDiff = average(u, g, kBlueFirstSlot + (j - 1) / 9) - 128;
        const Bgr px = viewerColour(luma, redDiff, blueDiff, brightness, contrast);
        std::uint8_t* p = display_.data() + computedRow(j) * kViewRowBytes + 3 * x;
        p[0] = px.blue;
        p[1] = px.green;
        p[2] = px.red;
      }
    }
  }
}

}  // namespace kal
