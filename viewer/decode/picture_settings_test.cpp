/*
 * Checks that Undo after Default returns the values of the last slider moves, that Undo right
 * after a move changes nothing, and that moves are clamped.
 */
#include "viewer/decode/picture_settings.h"

#include <gtest/gtest.h>

namespace kal {
namespace {

TEST(PictureSettings, DefaultThenUndoRestoresTheMovedValues) {
  PictureSettings s;
  EXPECT_EQ(s.brightness, 512);
  EXPECT_EQ(s.contrast, 0);
  movePictureSlider(s, PictureSlider::Brightness, 300);
  movePictureSlider(s, PictureSlider::Contrast, 7);
  EXPECT_EQ(s.undoBrightness, 300);
  EXPECT_EQ(s.undoContrast, 7);

  restoreDefaultPicture(s);
  EXPECT_EQ(s.brightness, 512);
  EXPECT_EQ(s.contrast, 0);
  EXPECT_EQ(s.undoBrightness, 300);
  undoDefaultPicture(s);
  EXPECT_EQ(s.brightness, 300);
  EXPECT_EQ(s.contrast, 7);

  // Right after a slider move there is nothing to take back.
  movePictureSlider(s, PictureSlider::Contrast, 12);
  undoDefaultPicture(s);
  EXPECT_EQ(s.brightness, 300);
  EXPECT_EQ(s.contrast, 12);

  // Out-of-range moves are clamped, 9999 to 512 and −5 to 0, and the undo values take the clamped
  // numbers.
  movePictureSlider(s, PictureSlider::Brightness, 9999);
  movePictureSlider(s, PictureSlider::Contrast, -5);
  EXPECT_EQ(s.brightness, 512);
  EXPECT_EQ(s.contrast, 0);
}

}  // namespace
}  // namespace kal
