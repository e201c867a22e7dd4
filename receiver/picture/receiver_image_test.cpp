#include "receiver/picture/receiver_image.h"

#include <gtest/gtest.h>

namespace kal {
namespace {

// Paints bitmap pixel (x, y), y counted from the bottom, through the display
// buffer it shows.
void paint(DisplayBuffer& d, int x, int y, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  const int at = y * kDisplayRowBytes + 3 * x - 3;
  d.bytes()[at] = b;
  d.bytes()[at + 1] = g;
  d.bytes()[at + 2] = r;
}

TEST(ReceiverImage, SmallIsTheBitmapAsDrawn) {
  DisplayBuffer d;
  for (int i = 0; i < kDisplayRows * kDisplayRowBytes; ++i) d.bytes()[i] = 200;
  paint(d, 5, 0, 1, 2, 3);
  paint(d, 287, 191, 10, 20, 30);
  const QImage small = smallImage(d);
  ASSERT_EQ(small.size(), QSize(288, 192));
  EXPECT_EQ(small.pixel(0, 191), qRgb(0, 0, 0));  // before the buffer: black
  EXPECT_EQ(small.pixel(5, 191), qRgb(3, 2, 1));
  EXPECT_EQ(small.pixel(287, 0), qRgb(30, 20, 10));
  EXPECT_EQ(small.pixel(1, 191), qRgb(200, 200, 200));
}

TEST(ReceiverImage, LargeStretchesTheLumaRowsOfTheNewerPicture) {
  DisplayBuffer d;
  for (int y = 28; y < 28 + 108; ++y)
    for (int x = 0; x < 144; ++x) paint(d, x, y, 255, 255, 255);
  const QImage large = largeImage(d);
  ASSERT_EQ(large.size(), QSize(288, 192));
  // Only the source rectangle is shown: nothing from around it bleeds in.
  for (int y = 0; y < 192; y += 7)
    for (int x = 0; x < 288; x += 7) ASSERT_EQ(large.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
  // One black source pixel (image row 191 - 80 = 111, row 55 of the
  // rectangle) lands about at (141, 98) of the stretch.
  paint(d, 70, 80, 0, 0, 0);
  const QImage smooth = largeImage(d);
  EXPECT_LT(qRed(smooth.pixel(141, 98)), 128);
  EXPECT_EQ(smooth.pixel(141, 60), qRgb(255, 255, 255));
  EXPECT_EQ(drawnImage(d, ScreenSize::Large), smooth);
  EXPECT_EQ(drawnImage(d, ScreenSize::Small), smallImage(d));
}

}  // namespace
}  // namespace kal
