/*
 * Measures how closely a received 96 x 128 RGB picture matches the one sent. Each function that
 * takes pictures checks that both buffers hold kPictureBytes, directly or through another function
 * here, and reads pixels through one row-major, three-bytes-per-pixel offset helper. Luma is
 * compared by correlating the means of 2 x 2 blocks across the luma band. Colour is compared by
 * mean absolute component differences over rectangles, which colourBlockErrors applies to each
 * 2-column by 8-row block. comparePictures combines the correlation, the mean error over the rows
 * both bands cover, and the block with the largest single component error.
 */
#include "quality/picture_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace kal::quality {

namespace {

// Any other length throws, so the offsets computed below stay inside the buffer for coordinates
// inside the picture.
void checkSize(std::span<const std::uint8_t> picture) {
  if (picture.size() != kPictureBytes) {
    throw std::invalid_argument("a picture to compare must be 96 x 128 RGB pixels");
  }
}

// Offset is (y * width + x) * 3; for x 3, y 18 that is (18 * 96 + 3) * 3 = 5193.
const std::uint8_t* pixel(std::span<const std::uint8_t> picture, int x, int y) {
  return picture.data() + (static_cast<std::size_t>(y) * kSourceWidth + x) * 3;
}

}  // namespace

double ColourError::largest() const { return std::max({red, green, blue}); }

std::vector<double> blockLuma(std::span<const std::uint8_t> picture) {
  checkSize(picture);
  std::vector<double> luma;
  luma.reserve(kLumaBlockRows * kBlockColumns);
  for (int by = 0; by < kLumaBlockRows; ++by) {
    for (int bx = 0; bx < kBlockColumns; ++bx) {
      // Block (bx, by) covers columns 2 + 2bx and 3 + 2bx and rows 18 + 2by and 19 + 2by; the last
      // column block, bx 46, takes columns 94 and 95.
      const int x = kFirstSentColumn + 2 * bx, y = kLumaFirstRow + 2 * by;
      double r = 0, g = 0, b = 0;
      for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        const std::uint8_t* p = pixel(picture, x + dx, y + dy);
        r += p[0];
        g += p[1];
        b += p[2];
      }
      // The weights are applied to sums over four pixels and then divided by 4, which gives the
      // luma of the block's mean colour because luma is linear.
      luma.push_back((0.3 * r + 0.6 * g + 0.1 * b) / 4.0);
    }
  }
  return luma;
}

double lumaCorrelation(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> received) {
  // blockLuma checks both sizes, and both vectors have 36 * 47 entries, so the two loops below can
  // index them in step.
  const std::vector<double> a = blockLuma(sent), b = blockLuma(received);
  const double n = static_cast<double>(a.size());
  double meanA = 0, meanB = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    meanA += a[i];
    meanB += b[i];
  }
  meanA /= n;
  meanB /= n;
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ab += (a[i] - meanA) * (b[i] - meanB);
    aa += (a[i] - meanA) * (a[i] - meanA);
    bb += (b[i] - meanB) * (b[i] - meanB);
  }
  // A picture whose blocks are all alike has zero variance, and 0 is returned instead of dividing
  // by zero; otherwise the result lies in -1..1.
  if (aa <= 0 || bb <= 0) return 0.0;
  return ab / std::sqrt(aa * bb);
}

ColourError meanColourError(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> received,
                            const Rect& area) {
  checkSize(sent);
  checkSize(received);
  // The area is clipped to the picture. An area lying wholly outside leaves x1 <= x0 or y1 <= y0,
  // so the loops do not run, count stays 0 and an all-zero error is returned.
  const int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
  const int x1 = std::min(area.x + area.width, kSourceWidth);
  const int y1 = std::min(area.y + area.height, kSourceHeight);
  ColourError e;
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* s = pixel(sent, x, y);
      const std::uint8_t* r = pixel(received, x, y);
      // The bytes are promoted to int before the subtraction, so a negative difference is kept and
      // abs gives 0..255.
      e.red += std::abs(s[0] - r[0]);
      e.green += std::abs(s[1] - r[1]);
      e.blue += std::abs(s[2] - r[2]);
      ++count;
    }
  }
  if (count > 0) {
    e.red /= count;
    e.green /= count;
    e.blue /= count;
  }
  return e;
}

std::vector<ColourError> colourBlockErrors(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> received) {
  std::vector<ColourError> errors;
  errors.reserve(kColourBlockRows * kBlockColumns);
  for (int by = 0; by < kColourBlockRows; ++by) {
    for (int bx = 0; bx < kBlockColumns; ++bx) {
      // For bx 31, by 1 the rectangle is columns 64-65, rows 30-37.
      errors.push_back(meanColourError(
          sent, received,
          {kFirstSentColumn + 2 * bx, kColourFirstRow + kColourBlockHeight * by, 2, kColourBlockHeight}));
    }
  }
  return errors;
}

Comparison comparePictures(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> received) {
  Comparison c;
  c.lumaCorrelation = lumaCorrelation(sent, received);
  // Columns 2..95 and rows 22..89 give a 94 x 68 area, where the luma and colour bands overlap.
  c.meanError = meanColourError(
      sent, received,
      {kFirstSentColumn, kColourFirstRow, kSourceWidth - kFirstSentColumn, kLumaLastRow - kColourFirstRow + 1});
  for (const ColourError& e : colourBlockErrors(sent, received)) {
    // A strict comparison keeps the first of several equal blocks; when every block has zero
    // error, worstBlock stays all zero.
    if (e.largest() > c.worstBlock.largest()) c.worstBlock = e;
  }
  return c;
}

}  // namespace kal::quality
