/*
 * Playback state and label texts for the movie viewer. The free functions turn a speed, a position
 * or a byte length into timer periods and texts. ViewerCore holds the loaded movie, position,
 * averaging, play state and decoder. loadMovie resets the position and rewrites the status line,
 * moveSlider limits the position, and each tick decodes the window, then advances and wraps.
 */
#include "viewer/playback/viewer_core.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kal {

SpeedChoice speedChoice(ReplaySpeed speed) {
  // The menu's names are round; the periods give about 3.3 and 1.1 frames a second.
  switch (speed) {
    case ReplaySpeed::ThreeFps: return {300};
    case ReplaySpeed::OneFps: return {900};
    case ReplaySpeed::TenFps: break;
  }
  return {100};
}

std::string replayRateText(int periodMs) {
  if (periodMs <= 0) return "0";
  // Tenths of a frame a second, rounded: 300 ms gives 33.3, which rounds to 33 and reads "3.3".
  // 150 ms gives 66.7, which rounds to 67 and reads "6.7". 1000 ms gives 10 and reads "1".
  const long tenths = std::lround(10000.0 / periodMs);
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text;
}

// A negative position gets no leading space; its minus sign takes that place.
std::string positionLabelText(int position) { return (position >= 0 ? " " : "") + std::to_string(position); }

std::string averagingLabelText(int averaging) { return std::to_string(averaging) + " frames averaged"; }

std::string baseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// "1 frame", "3 frames", "1.4 frames" (a partial frame, tenths rounded down).
std::string frameCountText(std::uint64_t fileLength) {
  const std::uint64_t whole = fileLength / kFrameBytes;
  if (fileLength % kFrameBytes == 0) {
    return std::to_string(whole) + (whole == 1 ? " frame" : " frames");
  }
  // Integer division truncates the tenths. For example, kFrameBytes + 3000 bytes gives 1 whole
  // frame and a truncated tenths digit of 4, which reads "1.4 frames".
  const std::uint64_t tenths = fileLength * 10 / kFrameBytes % 10;
  return std::to_string(whole) + "." + std::to_string(tenths) + " frames";
}

}  // namespace

ViewerCore::ViewerCore() : movie_(emptyMovie()) {}

void ViewerCore::loadMovie(const std::string& path, LoadedMovie movie) {
  movie_ = std::move(movie);
  fileName_ = path;
  fileLoaded_ = true;
  position_ = 0;
  positionCount_ = movie_.positionCount;
  writeStatus();
}

void ViewerCore::loadNothing() {
  movie_ = emptyMovie();
  positionCount_ = movie_.positionCount;
  position_ = 0;
  fileLoaded_ = false;
  status_ = "No file loaded";
}

void ViewerCore::chooseSpeed(ReplaySpeed speed) {
  const SpeedChoice c = speedChoice(speed);
  timerPeriodMs_ = c.periodMs;
  replayRate_ = replayRateText(c.periodMs);
  writeStatus();
}

bool ViewerCore::windowLongerThanFile() const {
  // Position 0 with n frames averaged reads frames 0 .. n.
  const std::uint64_t needed = static_cast<std::uint64_t>(averaging_ + 1) * kFrameBytes;
  return movie_.loadedLength < needed;
}

void ViewerCore::writeStatus() {
  status_ = "Playing \"" + baseName(fileName_) + "\" at " + replayRate_ + " frames per sec";
  // A file too short for the window plays with its missing part blank; say so.
  if (fileLoaded_ && windowLongerThanFile()) {
    status_ += " (file: " + frameCountText(movie_.fileLength) + ")";
  }
}

int ViewerCore::moveSlider(PlaybackSlider slider, int value) {
  if (slider == PlaybackSlider::Position) position_ = value;
  const int shown = position_;
  // Limited with the averaging count from before this message.
  if (position_ > positionCount_ - averaging_) position_ = positionCount_ - averaging_;
  // A negative limit from a short file becomes 0.
  if (position_ < 1) position_ = 0;
  if (slider == PlaybackSlider::Averaging) {
    averaging_ = std::clamp(value, kMinAveraging, kMaxAveraging);
    if (fileLoaded_) writeStatus();
  }
  return shown;
}

void ViewerCore::tick() {
  position_ = decoder_.decode(movie_, position_, averaging_, picture_.brightness, picture_.contrast);
  // A paused tick still decodes, so the running averages keep moving while the position stays put.
  if (playState_ == kPlaying) ++position_;
  if (position_ > positionCount_ - 1) position_ = 0;
}

}  // namespace kal
