// Everything the movie viewer knows apart from its window: the loaded movie,
// the play position and its bookkeeping, the averaging count, the replay speed,
// the picture settings, the decoder and the texts of the labels. The window
// (and the command-line renderer) drive it; it needs no platform service.
#pragma once

#include <cstdint>
#include <string>

#include "formats/movie_reader.h"
#include "viewer/decode/picture_settings.h"
#include "viewer/decode/window_decoder.h"

namespace kal {

enum class ReplaySpeed { ThreeFps, TenFps, OneFps };

// Timer period of each speed.
struct SpeedChoice {
  int periodMs;
};
SpeedChoice speedChoice(ReplaySpeed speed);
// The rate a timer period gives, in frames a second to one decimal, without a
// trailing ".0": "10" for 100 ms, "3.3" for 300 ms, "1.1" for 900 ms.
std::string replayRateText(int periodMs);

enum class PlaybackSlider { Position, Averaging };

inline constexpr int kPlaying = 1;
inline constexpr int kPaused = -1;
inline constexpr int kSmallScreen = 1;
inline constexpr int kLargeScreen = 2;

// " 12": the position with one leading space.
std::string positionLabelText(int position);
// "1 frames averaged".
std::string averagingLabelText(int averaging);
// The part of a path after its last '/'.
std::string baseName(const std::string& path);

class ViewerCore {
 public:
  ViewerCore();

  // State shown by the window.
  int position() const { return position_; }
  int positionCount() const { return positionCount_; }
  int averaging() const { return averaging_; }
  int playState() const { return playState_; }
  int screenSize() const { return screenSize_; }
  int timerPeriodMs() const { return timerPeriodMs_; }
  const std::string& replayRate() const { return replayRate_; }
  const std::string& fileName() const { return fileName_; }
  bool fileLoaded() const { return fileLoaded_; }
  const std::string& statusText() const { return status_; }
  const LoadedMovie& movie() const { return movie_; }
  const WindowDecoder& decoder() const { return decoder_; }
  PictureSettings& picture() { return picture_; }
  const PictureSettings& picture() const { return picture_; }

  // A file was read: it replaces the loaded data, the position starts at 0.
  // The running averages are kept.
  void loadMovie(const std::string& path, LoadedMovie movie);
  // No file chosen at start: a frame of spaces, position count 1.
  void loadNothing();

  void chooseSpeed(ReplaySpeed speed);
  void togglePlay() { playState_ = -playState_; }
  void setScreenSize(int size) { screenSize_ = size; }

  // A slider was moved by the user to `value`. Returns the position the
  // position label shows until the next tick (the value before it is limited).
  int moveSlider(PlaybackSlider slider, int value);

  // One timer tick: decode the window at the position (going back to 0 when
  // the averaging does not allow the position), advance while playing, and
  // wrap after the last position.
  void tick();

 private:
  void writeStatus();
  bool windowLongerThanFile() const;

  LoadedMovie movie_;
  WindowDecoder decoder_;
  PictureSettings picture_;
  std::string fileName_;
  std::string status_ = "No file loaded";
  int position_ = 0;
  int positionCount_ = 1;
  int averaging_ = 1;
  int playState_ = kPlaying;
  int screenSize_ = kSmallScreen;
  int timerPeriodMs_ = 100;
  std::string replayRate_ = "10";
  bool fileLoaded_ = false;
};

}  // namespace kal
