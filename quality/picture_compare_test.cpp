// The comparison figures on pictures changed in known ways.
#include "quality/picture_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "quality/test_pictures.h"

namespace kal::quality {
namespace {

using Bytes = std::vector<std::uint8_t>;

// `picture` with fn(x, y, component, value) applied to every byte.
Bytes changed(const Bytes& picture, const std::function<int(int, int, int, int)>& fn) {
  // fn's result is clamped to 0..255 before it is stored, so changes such as v + 12 or 255 - v
  // cannot wrap around.
  Bytes out = picture;
  for (int y = 0; y < kSourceHeight; ++y) {
    for (int x = 0; x < kSourceWidth; ++x) {
      for (int c = 0; c < 3; ++c) {
        const std::size_t i = (static_cast<std::size_t>(y) * kSourceWidth + x) * 3 + c;
        out[i] = static_cast<std::uint8_t>(std::clamp(fn(x, y, c, picture[i]), 0, 255));
      }
    }
  }
  return out;
}

// Each case changes every byte of the landscape picture in a known way and bounds the correlation
// that results.
TEST(PictureCompare, LumaCorrelationOfKnownChanges) {
  const Bytes sent = drawTestPicture("landscape");
  // Inverting each component turns every block luma Y into 255 - Y, which gives exactly -1.
  // Changes outside rows 18..89 or in columns 0-1 never reach blockLuma, which gives exactly 1.
  // The alternating +3/-3 by parity of x + y puts two of each into every 2 x 2 block, so block
  // means stay the same except where the clamp cuts in. A flat picture has no variance and gives
  // 0.
  struct Case {
    const char* name;
    std::function<int(int, int, int, int)> change;
    // Inclusive bounds on the correlation.
    double low, high;
  } cases[] = {
      {"same", [](int, int, int, int v) { return v; }, 1.0, 1.0},
      {"negative", [](int, int, int, int v) { return 255 - v; }, -1.0, -1.0},
      {"darker and lifted", [](int, int, int, int v) { return v / 2 + 60; }, 0.999, 1.0},
      {"outside the luma band", [](int x, int y, int, int v) { return (y < 18 || y > 89 || x < 2) ? 255 - v : v; }, 1.0,
       1.0},
      {"inside a block, same mean",
       [](int x, int y, int, int v) { return (y >= 18 && y <= 89 && x >= 2) ? v + ((x + y) % 2 ? 3 : -3) : v; }, 0.999,
       1.0},
      {"flat", [](int, int, int, int) { return 100; }, 0.0, 0.0},
      {"noisy", [](int x, int y, int c, int v) { return v + ((x * 7919 + y * 104729 + c * 31) % 61) - 30; }, 0.9,
       0.999},
  };
  for (const Case& c : cases) {
    const double r = lumaCorrelation(sent, changed(sent, c.change));
    // The 1e-12 slack absorbs rounding in the cases whose expected value is exact.
    EXPECT_GE(r, c.low - 1e-12) << c.name;
    EXPECT_LE(r, c.high + 1e-12) << c.name;
  }
}

TEST(PictureCompare, BlockLumaIsTheLumaOfTheBlockMean) {
  // All black apart from four pixels, so every other block luma is 0.
  Bytes picture(kPictureBytes, 0);
  // The top-left luma block (rows 18-19, columns 2-3): one pure red, one pure
  // green, one pure blue and one white pixel.
  const int pixels[4][2] = {{2, 18}, {3, 18}, {2, 19}, {3, 19}};
  const int colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 3; ++c) picture[(pixels[i][1] * kSourceWidth + pixels[i][0]) * 3 + c] = colours[i][c];
  }
  const std::vector<double> luma = blockLuma(picture);
  ASSERT_EQ(luma.size(), std::size_t(36 * 47));
  // Over the block red sums to 255 + 255 = 510, and so do green and blue; the weights add up to 1,
  // so the expected value is 510 / 4 = 127.5.
  EXPECT_NEAR(luma[0], (0.3 * 510 + 0.6 * 510 + 0.1 * 510) / 4, 1e-9);
  // luma[1] is the next block to the right (columns 4-5), and luma[47] is the first block of the
  // next block row (rows 20-21); both are untouched.
  EXPECT_EQ(luma[1], 0.0);
  EXPECT_EQ(luma[47], 0.0);
}

TEST(PictureCompare, ColourErrorsPerAreaAndBlock) {
  // Columns 64-65 and rows 30-37 are exactly one colour block, since 64 = 2 + 2 * 31 and 30 = 22 +
  // 8 * 1.
  const Bytes sent = drawTestPicture("bars");
  // Green 12 higher in one colour block of the red bar (columns 64-65, rows
  // 30-37) only.
  const Bytes received = changed(
      sent, [](int x, int y, int c, int v) { return (c == 1 && x >= 64 && x < 66 && y >= 30 && y < 38) ? v + 12 : v; });
  const ColourError inBlock = meanColourError(sent, received, {64, 30, 2, 8});
  // The red bar's green is 0, so all 16 pixels gain exactly 12 without clamping.
  EXPECT_EQ(inBlock.green, 12.0);
  EXPECT_EQ(inBlock.red, 0.0);
  EXPECT_EQ(inBlock.blue, 0.0);
  const std::vector<ColourError> blocks = colourBlockErrors(sent, received);
  ASSERT_EQ(blocks.size(), std::size_t(9 * 47));
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // The block index is by * 47 + bx, here by 1 and bx 31.
    const bool changed = i == 1 * 47 + 31;  // second block row, 32nd column pair from the left
    EXPECT_EQ(blocks[i].largest() > 0, changed) << i;
  }
  const Comparison c = comparePictures(sent, received);
  EXPECT_EQ(c.worstBlock.green, 12.0);
  // 16 of the 94 * 68 pixels in the mean area have a green error of 12.
  EXPECT_NEAR(c.meanError.green, 12.0 * 16 / (94.0 * 68), 1e-9);
  // A uniform error over the whole picture.
  const Bytes bluer = changed(sent, [](int, int, int c, int v) { return c == 2 ? std::min(v + 20, 255) : v; });
  EXPECT_GT(comparePictures(sent, bluer).meanError.blue, 5.0);
  // Red is never touched, so its error is exactly 0.
  EXPECT_EQ(comparePictures(sent, bluer).meanError.red, 0.0);
}

TEST(PictureCompare, WrongSizeIsRefused) {
  // small is one pixel short; both buffers are zero-filled.
  const Bytes good(kPictureBytes), small(kPictureBytes - 3);
  // A short picture in either argument throws.
  EXPECT_THROW(lumaCorrelation(good, small), std::invalid_argument);
  EXPECT_THROW(comparePictures(small, good), std::invalid_argument);
}

}  // namespace
}  // namespace kal::quality
