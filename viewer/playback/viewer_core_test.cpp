/*
 * Drives ViewerCore the way the window does: loading, moving sliders, choosing speeds and ticking.
 * It then checks the status line, label texts, position limits and wrapping against exact values.
 * Movies are uniform bytes from framesOf, so only their lengths matter, except where the decoder's
 * averages are compared.
 */
#include "viewer/playback/viewer_core.h"

#include <gtest/gtest.h>

#include <vector>

namespace kal {
namespace {

LoadedMovie framesOf(std::size_t bytes, unsigned char value = 200) {
  return movieFromBytes(std::vector<unsigned char>(bytes, value));
}

TEST(ViewerCore, StartStateTextsAndSpeeds) {
  ViewerCore v;
  v.loadNothing();
  EXPECT_EQ(v.statusText(), "No file loaded");
  EXPECT_EQ(v.positionCount(), 1);
  EXPECT_EQ(positionLabelText(v.position()), " 0");
  EXPECT_EQ(positionLabelText(12), " 12");
  EXPECT_EQ(averagingLabelText(v.averaging()), "1 frames averaged");
  EXPECT_EQ(v.timerPeriodMs(), 100);

  v.chooseSpeed(ReplaySpeed::OneFps);
  EXPECT_EQ(v.timerPeriodMs(), 900);
  // Before any file is loaded the status names an empty file, because chooseSpeed always rewrites
  // the status.
  EXPECT_EQ(v.statusText(), "Playing \"\" at 1.1 frames per sec");
  v.chooseSpeed(ReplaySpeed::ThreeFps);
  EXPECT_EQ(v.timerPeriodMs(), 300);
  EXPECT_EQ(v.replayRate(), "3.3");
  v.loadMovie("/tmp/some dir/rec.49", framesOf(50 * kFrameBytes));
  EXPECT_EQ(v.statusText(), "Playing \"rec.49\" at 3.3 frames per sec");
  v.togglePlay();
  v.chooseSpeed(ReplaySpeed::TenFps);
  // Toggling play changes the play state but not the status text.
  EXPECT_EQ(v.playState(), kPaused);
  EXPECT_EQ(v.statusText(), "Playing \"rec.49\" at 10 frames per sec");
}

TEST(ViewerCore, ReplayRateIsWhatTheTimerPeriodGives) {
  const struct {
    int periodMs;
    const char* text;
  } cases[] = {{100, "10"}, {300, "3.3"}, {900, "1.1"}, {1000, "1"}, {250, "4"}, {150, "6.7"}};
  for (const auto& c : cases) EXPECT_EQ(replayRateText(c.periodMs), c.text) << c.periodMs;
}

TEST(ViewerCore, FiftyFramesPlayZeroToFortySevenAndWrap) {
  ViewerCore v;
  // kBlockBytes gives 48 positions, and an unpaused loop visits 0 to 47 before wrapping.
  v.loadMovie("a.49", framesOf(kBlockBytes));
  EXPECT_EQ(v.positionCount(), 48);
  for (int tick = 0; tick < 48; ++tick) {
    EXPECT_EQ(v.position(), tick);
    v.tick();
  }
  EXPECT_EQ(v.position(), 0);

  // With 4 frames averaged the last position used is 44; 45 goes back to 0.
  v.moveSlider(PlaybackSlider::Averaging, 4);
  EXPECT_EQ(v.moveSlider(PlaybackSlider::Position, 44), 44);
  v.tick();
  // Position 44 is allowed with 4 averaged, so it is decoded and the position advances to 45.
  EXPECT_EQ(v.position(), 45);
  v.tick();
  // At 45 the decoder falls back to 0, and the tick then advances to 1.
  EXPECT_EQ(v.position(), 1);
}

TEST(ViewerCore, PauseKeepsPositionButDecodesEveryTick) {
  ViewerCore v;
  v.loadMovie("a.49", framesOf(10 * kFrameBytes));
  v.moveSlider(PlaybackSlider::Averaging, 2);
  v.moveSlider(PlaybackSlider::Position, 3);
  v.togglePlay();
  v.tick();
  const double first = v.decoder().average(1, 0, 10);
  v.tick();
  EXPECT_EQ(v.position(), 3);
  // Ticking again while paused moves the averages further toward 200.
  EXPECT_GT(v.decoder().average(1, 0, 10), first);
  v.togglePlay();
  EXPECT_EQ(v.playState(), kPlaying);
}

TEST(ViewerCore, SliderClamps) {
  ViewerCore v;
  v.loadMovie("a.49", framesOf(kBlockBytes));
  v.moveSlider(PlaybackSlider::Averaging, 4);
  EXPECT_EQ(v.moveSlider(PlaybackSlider::Position, 48), 48);  // label shows the dragged value
  EXPECT_EQ(v.position(), 44);

  // The averaging slider limits the position with the count from before the move.
  v.moveSlider(PlaybackSlider::Averaging, 1);
  v.moveSlider(PlaybackSlider::Position, 47);
  // Raising the averaging to 16 limits the position with the old count of 1, so 47 stays.
  EXPECT_EQ(v.moveSlider(PlaybackSlider::Averaging, 16), 47);
  EXPECT_EQ(v.position(), 47);
  EXPECT_EQ(v.averaging(), 16);
  v.moveSlider(PlaybackSlider::Averaging, 1);
  // Lowering the averaging now limits with 16: 48 - 16 gives 32.
  EXPECT_EQ(v.position(), 32);

  // Short files: a negative limit becomes 0.
  v.loadMovie("b.49", framesOf(kFrameBytes));
  // One frame gives a position count of -1, two less than its frame count, as 50 frames give 48.
  EXPECT_EQ(v.positionCount(), -1);
  v.moveSlider(PlaybackSlider::Position, 0);
  EXPECT_EQ(v.position(), 0);
}

TEST(ViewerCore, ShortFilesPlayBlankAndSaySo) {
  struct Case {
    std::size_t bytes;
    int averaging;
    const char* status;
  };
  const Case cases[] = {
      {0, 1, "Playing \"s.49\" at 10 frames per sec (file: 0 frames)"},
      {kFrameBytes, 1, "Playing \"s.49\" at 10 frames per sec (file: 1 frame)"},
      {kFrameBytes + 3000, 1, "Playing \"s.49\" at 10 frames per sec (file: 1.4 frames)"},
      {2 * kFrameBytes, 1, "Playing \"s.49\" at 10 frames per sec"},
      {2 * kFrameBytes, 2, "Playing \"s.49\" at 10 frames per sec (file: 2 frames)"},
      {5 * kFrameBytes, 16, "Playing \"s.49\" at 10 frames per sec (file: 5 frames)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ViewerCore v;
    v.moveSlider(PlaybackSlider::Averaging, c.averaging);
    v.loadMovie("dir/s.49", framesOf(c.bytes));
    EXPECT_EQ(v.statusText(), c.status);
    for (int i = 0; i < 3; ++i) v.tick();
    // With one position or fewer, every tick wraps back to 0.
    if (v.positionCount() <= 1) {
      EXPECT_EQ(v.position(), 0);
    }
  }
  // Lowering the averaging count again drops the note.
  ViewerCore v;
  v.loadMovie("s.49", framesOf(2 * kFrameBytes));
  v.moveSlider(PlaybackSlider::Averaging, 3);
  EXPECT_NE(v.statusText().find("(file: 2 frames)"), std::string::npos);
  // The note is dropped because moveSlider rewrites the status whenever a file is loaded.
  v.moveSlider(PlaybackSlider::Averaging, 1);
  EXPECT_EQ(v.statusText(), "Playing \"s.49\" at 10 frames per sec");
}

}  // namespace
}  // namespace kal
