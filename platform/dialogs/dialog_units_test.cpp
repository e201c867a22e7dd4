#include "platform/dialogs/dialog_units.h"

#include <gtest/gtest.h>

#include "platform/dialogs/scroll_code.h"

namespace kal {
namespace {

// Places in dialog units of the 8-point font (6 x 13 base units) and the pixels
// the windows have always had there: halves round away from zero.
TEST(DialogUnits, EightPointPlacesRoundToTheNearestPixel) {
  struct Case {
    Rect units;
    Rect pixels;
  };
  const Case cases[] = {
      {{0, 80, 20, 15}, {0, 130, 30, 24}},    // kalcast play button
      {{0, 80, 53, 14}, {0, 130, 80, 23}},    // kalcast video source
      {{53, 80, 53, 14}, {80, 130, 80, 23}},  // kalcast video format: 79.5 -> 80
      {{1, 1, 3, 3}, {2, 2, 5, 5}},           // 1.5 -> 2, 1.625 -> 2, 4.5 -> 5, 4.875 -> 5
      {{-1, -3, 0, 0}, {-2, -5, 0, 0}},       // -1.5 -> -2, -4.875 -> -5
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dialogUnitsToPixels(c.units, kEightPointBaseUnits), c.pixels)
        << c.units.x << "," << c.units.y << "," << c.units.width << "," << c.units.height;
  }
}

TEST(ScrollCodes, OnlyMovesCarryAPosition) {
  for (ScrollCode code : {ScrollCode::LineUp, ScrollCode::LineDown, ScrollCode::PageUp, ScrollCode::PageDown,
                          ScrollCode::ThumbTrack, ScrollCode::Top, ScrollCode::Bottom}) {
    EXPECT_TRUE(carriesPosition(code)) << static_cast<int>(code);
  }
  EXPECT_FALSE(carriesPosition(ScrollCode::ThumbPosition));
  EXPECT_FALSE(carriesPosition(ScrollCode::EndTrack));
}

}  // namespace
}  // namespace kal
