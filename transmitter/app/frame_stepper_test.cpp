// The stepping timer and the position slider.
#include "transmitter/app/frame_stepper.h"

#include <gtest/gtest.h>

#include <vector>

namespace kal {
namespace {

std::vector<int> steps(FrameStepper& s, int n) {
  std::vector<int> seen;
  for (int i = 0; i < n; ++i) {
    s.step();
    seen.push_back(s.position());
  }
  return seen;
}

TEST(FrameStepper, StepsWrapAfterTheFrameCount) {
  FrameStepper s;
  EXPECT_TRUE(s.frozen());
  // No video: the frame count is 0, every step wraps straight back to 0.
  EXPECT_EQ(steps(s, 3), (std::vector<int>{0, 0, 0}));
  s.startVideo(3);
  // Positions run 0..frame count inclusive, as the slider's range does.
  EXPECT_EQ(steps(s, 6), (std::vector<int>{1, 2, 3, 0, 1, 2}));
  s.togglePlay();
  EXPECT_FALSE(s.frozen());
  s.togglePlay();
  EXPECT_TRUE(s.frozen());
  // A new video starts frozen at 0.
  s.togglePlay();
  s.startVideo(10);
  EXPECT_TRUE(s.frozen());
  EXPECT_EQ(s.position(), 0);
}

TEST(FrameStepper, SliderMovesExceptOnReleaseAndEndOfScroll) {
  FrameStepper s;
  s.startVideo(100);
  struct Case {
    ScrollCode action;
    int slider;
    bool moves;
  } cases[] = {
      {ScrollCode::ThumbTrack, 40, true}, {ScrollCode::LineDown, 41, true}, {ScrollCode::PageUp, 31, true},
      {ScrollCode::Top, 0, true},         {ScrollCode::Bottom, 100, true},  {ScrollCode::ThumbPosition, 7, false},
      {ScrollCode::EndTrack, 9, false},   {ScrollCode::LineUp, 99, true},
  };
  int expected = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(s.slide(c.action, c.slider), c.moves);
    if (c.moves) expected = c.slider;
    EXPECT_EQ(s.position(), expected);
  }
  // Dragged while stepping: the next step goes on from there.
  s.togglePlay();
  s.slide(ScrollCode::ThumbTrack, 50);
  s.step();
  EXPECT_EQ(s.position(), 51);
}

}  // namespace
}  // namespace kal
