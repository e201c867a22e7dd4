/*
 * Tests for the viewer's decoding path. Movie bytes, either seeded random or written at chosen
 * offsets, pass through movieFromBytes into WindowDecoder::decode. The decoder's display buffer is
 * then checked row by row, or turned into the small and large pictures. The decoder keeps running
 * averages from one decode call to the next, so tests that need a clean start use a fresh
 * WindowDecoder. viewerColour and smoothViewRows are also checked on their own with worked
 * numbers.
 */
#include "viewer/decode/window_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "viewer/decode/view_pictures.h"

namespace kal {
namespace {

std::size_t movieOffset(int frame, int windowLine, int slot, int subLine) {
  return static_cast<std::size_t>(frame) * kFrameBytes +
         static_cast<std::size_t>(frameOffset(windowLine + 1, slot, subLine));
}

// Display rows hold 3 bytes a pixel in blue, green, red order, as the Bgr fields and the picture
// test's channel checks show.
const std::uint8_t* pixel(const std::vector<std::uint8_t>& display, int row, int x) {
  return display.data() + row * kViewRowBytes + 3 * x;
}

// One viewerColour input (luma, the two colour differences, brightness and contrast) with the red,
// green and blue it must give.
struct ColourCase {
  const char* what;
  double luma, redDiff, blueDiff;
  int brightness, contrast;
  int red, green, blue;
};

// With brightness 512 and contrast 0, the expected grey is twice the luma above 128, and luma at
// or below 128 gives 0. For example, 200 gives 144 and 255 gives 254.
TEST(ViewerColour, WorkedValues) {
  const ColourCase cases[] = {
      {"start settings, luma 128", 128, 0, 0, 512, 0, 0, 0, 0},
      {"start settings, luma 200", 200, 0, 0, 512, 0, 144, 144, 144},
      {"start settings, luma 255", 255, 0, 0, 512, 0, 254, 254, 254},
      {"start settings, luma below 128", 100, 0, 0, 512, 0, 0, 0, 0},
      {"red difference 50", 200, 50, 0, 512, 0, 254, 104, 144},
      {"contrast 20, brightness 512", 200, 50, -30, 512, 20, 0, 0, 0},
      {"contrast 20, brightness 0", 200, 50, -30, 0, 20, 255, 255, 255},
      {"contrast 20, brightness 200", 17, 90, 3, 200, 20, 56, 56, 56},
      {"brightness 0, luma 128", 128, 0, 0, 0, 0, 255, 255, 255},
      {"appended spaces, brightness 0", 32, -96, -96, 0, 0, 109, 255, 0},
      {"contrast 10 gain 1, brightness 256", 100, 10, 0, 256, 10, 111, 96, 100},
      // 19 * 1.1f * 50 / 10 is 104.500002: 105, where the double 1.1 would give 104.
      {"single-precision factor", 0, 50, 0, 256, 1, 105, 0, 0},
  };
  for (const ColourCase& c : cases) {
    // Names the failing case in the test output.
    SCOPED_TRACE(c.what);
    const Bgr px = viewerColour(c.luma, c.redDiff, c.blueDiff, c.brightness, c.contrast);
    EXPECT_EQ(px.red, c.red);
    EXPECT_EQ(px.green, c.green);
    EXPECT_EQ(px.blue, c.blue);
  }
}

// Rows 4 and 5 are filled by hand; only row 4 is a computed row. The expectations encode this
// rule: each inner pixel becomes half itself plus a quarter of each neighbour, and the right
// neighbour has already been smoothed.
TEST(ViewerRows, SmoothingRunsRightToLeftAndLeavesTheEdges) {
  std::vector<std::uint8_t> display(kViewBufferBytes, 0);
  std::uint8_t* row = display.data() + 4 * kViewRowBytes;    // first computed row
  row[3 * 287] = 255;                                        // blue of the right edge pixel
  row[3 * 0 + 1] = 255;                                      // green of the left edge pixel
  row[3 * 100 + 2] = 3;                                      // red of one inner pixel
  std::uint8_t* plain = display.data() + 5 * kViewRowBytes;  // not a computed row
  plain[3 * 200] = 99;
  smoothViewRows(display.data());
  // 255 at x = 287 feeds x = 286: 255 / 4 = 63.75, which rounds to 64. Each step further left is a
  // quarter of the last, down to 0.25, which rounds to 0.
  const int blueRight[] = {255, 64, 16, 4, 1, 0};  // x = 287, 286, ... already smoothed neighbour
  for (int i = 0; i < 6; ++i) EXPECT_EQ(row[3 * (287 - i)], blueRight[i]) << i;
  EXPECT_EQ(row[3 * 0 + 1], 255);
  // The left edge keeps its 255, but pixel 1 still takes a quarter of it: 63.75 gives 64.
  EXPECT_EQ(row[3 * 1 + 1], 64);
  // 3 at x = 100: x = 101 -> 0.75 -> 1; x = 100 -> 1.75 -> 2; x = 99 -> 0.5 -> 0 (ties to even).
  EXPECT_EQ(row[3 * 101 + 2], 1);
  EXPECT_EQ(row[3 * 100 + 2], 2);
  EXPECT_EQ(row[3 * 99 + 2], 0);
  // A row that is not computed is left untouched.
  EXPECT_EQ(plain[3 * 200], 99);
}

// A seeded mt19937 gives the same movie on every run. Each draw is cut to its low byte.
LoadedMovie randomMovie(int frames, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(frames) * kFrameBytes);
  for (auto& b : bytes) b = static_cast<unsigned char>(rng());
  return movieFromBytes(std::move(bytes));
}

// Rows 0 and 1 stay black. Rows 2 and 3 step from black up to row 4 in thirds, and rows 5 and 6
// blend rows 4 and 7 in thirds. std::nearbyint rounds ties to even under the default rounding
// mode.
TEST(WindowDecoder, BottomRowsBlackAndInterpolatedRowsAreThirds) {
  WindowDecoder decoder;
  decoder.decode(randomMovie(3, 1), 0, 1, 300, 5);
  const auto& d = decoder.display();
  int nonZero = 0;
  for (int i = 0; i < kViewRowBytes; ++i) {
    ASSERT_EQ(d[i], 0);
    ASSERT_EQ(d[kViewRowBytes + i], 0);
    const int row4 = d[4 * kViewRowBytes + i];
    nonZero += row4 != 0;
    EXPECT_EQ(d[2 * kViewRowBytes + i], static_cast<int>(std::nearbyint(row4 / 3.0)));
    EXPECT_EQ(d[3 * kViewRowBytes + i], static_cast<int>(std::nearbyint(2 * row4 / 3.0)));
    const int row7 = d[7 * kViewRowBytes + i];
    EXPECT_EQ(d[5 * kViewRowBytes + i], static_cast<int>(std::nearbyint((2 * row4 + row7) / 3.0)));
    EXPECT_EQ(d[6 * kViewRowBytes + i], static_cast<int>(std::nearbyint((row4 + 2 * row7) / 3.0)));
  }
  // Guards against an all-black row 4, which would make the thirds checks pass trivially.
  EXPECT_GT(nonZero, 100);
}

TEST(WindowDecoder, WindowLinesRunRightToLeft) {
  // Grey 128 everywhere, luma 255 on window line 0 sub-line 1 and window line
  // 95 sub-line 3: those become pixel columns 287 and 0, which are never smoothed.
  std::vector<unsigned char> bytes(3 * kFrameBytes, 128);
  // Every luma slot of the two chosen sub-lines is set, so whichever slot a row shows reads 255,
  // which gives 254 per channel.
  for (int s = kLumaFirstSlot; s <= kLumaLastSlot; ++s) {
    bytes[movieOffset(0, 0, s, 1)] = 255;
    bytes[movieOffset(0, 95, s, 3)] = 255;  // line 47 of frame 1
  }
  WindowDecoder decoder;
  decoder.decode(movieFromBytes(bytes), 0, 1, 512, 0);
  const auto& d = decoder.display();
  for (int j = 1; j <= 35; ++j) {
    SCOPED_TRACE(j);
    // Rows 3j + 1 are the computed rows checked here.
    const int row = 3 * j + 1;
    for (int x : {0, 287}) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(pixel(d, row, x)[c], 254);
    }
    // Pixel 1 takes a quarter of the edge's 254 through smoothing, while pixel 150 stays grey 128,
    // which is black.
    EXPECT_EQ(pixel(d, row, 1)[0], 64);  // 254 / 4 = 63.5 ties to 64
    EXPECT_EQ(pixel(d, row, 150)[0], 0);
  }
  // Row 109 shows slot 46, a red-difference slot, as luminance: 128 gives black.
  EXPECT_EQ(pixel(d, 109, 0)[0], 0);
}

// With 200 everywhere and two frames averaged, each frame moves the running average halfway toward
// 200: 0 becomes 100, then 150.
TEST(WindowDecoder, AveragingBlendsFramesInOrder) {
  std::vector<unsigned char> bytes(3 * kFrameBytes, 200);
  const LoadedMovie movie = movieFromBytes(bytes);
  WindowDecoder decoder;
  decoder.decode(movie, 0, 2, 512, 0);
  EXPECT_DOUBLE_EQ(decoder.average(1, 0, 10), 150.0);  // 100 after frame 0, 150 after frame 1
  EXPECT_DOUBLE_EQ(decoder.average(3, 95, 58), 150.0);
  // A second decode continues from 150: 175, then 187.5, which shows the averages survive between
  // calls.
  decoder.decode(movie, 0, 2, 512, 0);
  EXPECT_DOUBLE_EQ(decoder.average(2, 40, 30), 187.5);

  // Without averaging the picture depends only on the window.
  const LoadedMovie noisy = randomMovie(4, 7);
  // With one frame averaged, each decode replaces the earlier state. Decoding twice, or after
  // another movie, gives identical displays.
  WindowDecoder a;
  a.decode(noisy, 1, 1, 512, 0);
  const auto first = a.display();
  a.decode(noisy, 1, 1, 512, 0);
  EXPECT_EQ(a.display(), first);
  WindowDecoder fresh;
  fresh.decode(movie, 0, 1, 512, 0);
  fresh.decode(noisy, 1, 1, 512, 0);
  EXPECT_EQ(fresh.display(), first);
}

// 50 frames give 48 positions. A position is accepted up to the position count minus the averaging
// (47 for 1, 44 for 4); beyond that, decode returns 0.
TEST(WindowDecoder, PositionGuardAndShortFiles) {
  const LoadedMovie fifty = randomMovie(50, 3);
  WindowDecoder decoder;
  EXPECT_EQ(decoder.decode(fifty, 47, 1, 512, 0), 47);
  EXPECT_EQ(decoder.decode(fifty, 48, 1, 512, 0), 0);
  EXPECT_EQ(decoder.decode(fifty, 44, 4, 512, 0), 44);
  EXPECT_EQ(decoder.decode(fifty, 45, 4, 512, 0), 0);

  // Empty, one-frame and no-file data: the missing frames read as spaces.
  const LoadedMovie shortOnes[] = {movieFromBytes({}), randomMovie(1, 4), emptyMovie(),
                                   movieFromBytes(std::vector<unsigned char>(100, 77))};
  for (const LoadedMovie& m : shortOnes) {
    WindowDecoder d;
    EXPECT_EQ(d.decode(m, 0, 16, 0, 0), 0);
    EXPECT_DOUBLE_EQ(d.average(2, 95, 10), 32.0 - 32.0 * std::pow(15.0 / 16, 16));
  }
  WindowDecoder spaces;
  spaces.decode(movieFromBytes({}), 0, 1, 0, 0);
  // One frame of spaces averaged alone gives exactly 32.
  EXPECT_DOUBLE_EQ(spaces.average(1, 0, 10), 32.0);
  // Luminance 32 with colour differences of -96, brightness 0: red 109, green 255, blue 0.
  const std::uint8_t* px = pixel(spaces.display(), 4, 100);
  EXPECT_EQ(px[2], 109);
  EXPECT_EQ(px[1], 255);
  EXPECT_EQ(px[0], 0);
}

// Each pixel encodes its own column in blue and its row in green, so every output pixel shows
// where it came from.
TEST(ViewPictures, OnePixelShiftAndLargeStretch) {
  std::vector<std::uint8_t> display(kViewBufferBytes);
  for (int j = 0; j < kViewRows; ++j) {
    for (int x = 0; x < kViewWidth; ++x) {
      std::uint8_t* p = display.data() + j * kViewRowBytes + 3 * x;
      p[0] = static_cast<std::uint8_t>(x);  // blue: column
      p[1] = static_cast<std::uint8_t>(j);  // green: row
      p[2] = 200;                           // red
    }
  }
  const auto small = smallViewPicture(display);
  ASSERT_EQ(small.size(), 288u * 110 * 3);
  // The picture is stored top to bottom in red, green, blue order, so [2] is the buffer's blue.
  auto at = [&](int x, int y) { return small.data() + (y * 288 + x) * 3; };
  // Bottom row (buffer row 0): column 0 has nothing behind it.
  EXPECT_EQ(at(0, 109)[0], 0);
  EXPECT_EQ(at(0, 109)[1], 0);
  EXPECT_EQ(at(0, 109)[2], 0);
  EXPECT_EQ(at(1, 109)[2], 0);  // blue of buffer pixel 0
  // Output column x shows buffer pixel x - 1; the blue byte of 286 is stored modulo 256.
  EXPECT_EQ(at(287, 109)[2], 286 % 256);
  // Column 0 of buffer row 5 shows pixel 287 of row 4.
  EXPECT_EQ(at(0, 104)[2], 287 % 256);
  EXPECT_EQ(at(0, 104)[1], 4);
  EXPECT_EQ(at(10, 0)[1], 109);  // top row is buffer row 109
  EXPECT_EQ(at(10, 0)[0], 200);

  // The large picture is 513 by 192. Its right column and corners match the small picture's.
  const auto large = largeViewPicture(display);
  ASSERT_EQ(large.size(), 513u * 192 * 3);
  auto lat = [&](int x, int y) { return large.data() + (y * 513 + x) * 3; };
  EXPECT_EQ(lat(512, 191)[2], at(287, 109)[2]);
  EXPECT_EQ(lat(512, 0)[1], at(287, 0)[1]);
  EXPECT_EQ(lat(0, 191)[0], 0);
  EXPECT_EQ(lat(1, 191)[0], 0);  // 288/513 < 1: the black pixel is doubled
}

}  // namespace
}  // namespace kal
