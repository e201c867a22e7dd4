// The drawn test pictures: repeatable, distinct, and with luma detail and
// colour where the signal carries them.
#include "quality/test_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kal::quality {
namespace {

TEST(TestPictures, EachIsRepeatableAndHasDetailAndColour) {
  std::vector<std::vector<std::uint8_t>> drawn;
  for (const std::string& name : testPictureNames()) {
    const std::vector<std::uint8_t> picture = drawTestPicture(name);
    ASSERT_EQ(picture.size(), kPictureBytes) << name;
    EXPECT_EQ(drawTestPicture(name), picture) << name;
    for (const auto& other : drawn) EXPECT_NE(other, picture) << name;
    drawn.push_back(picture);
    // Luma spread across the luma band.
    const std::vector<double> luma = blockLuma(picture);
    const auto [lo, hi] = std::minmax_element(luma.begin(), luma.end());
    EXPECT_GT(*hi - *lo, 150.0) << name;
    // Strongly coloured pixels in the colour band.
    int coloured = 0;
    for (int y = kColourFirstRow; y <= kColourLastRow; ++y) {
      for (int x = kFirstSentColumn; x < kSourceWidth; ++x) {
        const std::uint8_t* p = picture.data() + (y * kSourceWidth + x) * 3;
        coloured += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 100;
      }
    }
    EXPECT_GT(coloured, 150) << name;
  }
  EXPECT_EQ(drawn.size(), 4u);
  EXPECT_THROW(drawTestPicture("testcard"), std::invalid_argument);
}

TEST(TestPictures, BarsHoldTheirColours) {
  const std::vector<std::uint8_t> picture = drawTestPicture("bars");
  const std::vector<ColourBar> bars = colourBars();
  ASSERT_EQ(bars.size(), 8u);
  for (const ColourBar& bar : bars) {
    EXPECT_EQ(bar.area.x % 2, 0);  // whole column pairs
    for (int y = bar.area.y; y < bar.area.y + bar.area.height; ++y) {
      for (int x = bar.area.x; x < bar.area.x + bar.area.width; ++x) {
        const std::uint8_t* p = picture.data() + (y * kSourceWidth + x) * 3;
        ASSERT_EQ(p[0], bar.red) << x << "," << y;
        ASSERT_EQ(p[1], bar.green) << x << "," << y;
        ASSERT_EQ(p[2], bar.blue) << x << "," << y;
      }
    }
  }
}

TEST(TestPictures, CaptureBitmapIsBottomUpBlueGreenRed) {
  std::vector<std::uint8_t> picture(kPictureBytes, 0);
  // Pixel (x 5, y 0): red 1, green 2, blue 3; pixel (x 0, y 127): red 9.
  picture[5 * 3] = 1;
  picture[5 * 3 + 1] = 2;
  picture[5 * 3 + 2] = 3;
  picture[127 * 96 * 3] = 9;
  const std::vector<std::uint8_t> bitmap = captureBitmapOf(picture);
  ASSERT_EQ(bitmap.size(), std::size_t(kCaptureBitmapBytes));
  const std::size_t top = 127 * kCaptureRowBytes;  // the last row in memory is the top
  EXPECT_EQ(bitmap[top + 15], 3);
  EXPECT_EQ(bitmap[top + 16], 2);
  EXPECT_EQ(bitmap[top + 17], 1);
  EXPECT_EQ(bitmap[2], 9);  // the first row in memory is the bottom
  EXPECT_EQ(std::count(bitmap.begin(), bitmap.end(), 0), kCaptureBitmapBytes - 4);
  EXPECT_THROW(captureBitmapOf(std::vector<std::uint8_t>(10)), std::invalid_argument);
}

}  // namespace
}  // namespace kal::quality
