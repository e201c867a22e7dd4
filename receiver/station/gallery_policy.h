// Which received pictures the gallery keeps, and under which names: a picture
// is saved when its quality (dB, the mean signal-to-noise ratio of its
// carriers) is at least the threshold, as a PNG named by the UTC date and time
// it began, to the millisecond, so names sort in time order and two pictures
// never share one. After a failed write saving pauses until it is resumed.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kal {

// Noise alone measures a few dB; a picture worth keeping 10 dB or more.
inline constexpr double kDefaultGalleryThreshold = 10.0;

class GalleryPolicy {
 public:
  using Clock = std::chrono::system_clock;

  explicit GalleryPolicy(double threshold = kDefaultGalleryThreshold) : threshold_(threshold) {}

  void setThreshold(double threshold) { threshold_ = threshold; }
  double threshold() const { return threshold_; }

  // The file name for a picture of this quality that began at `when`, or
  // nothing when it is not kept (too poor, or saving is paused).
  std::optional<std::string> decide(double quality, Clock::time_point when) const;

  // A write failed: nothing more is saved until resume().
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  bool paused() const { return paused_; }

  // "2026-12-16_19-23-05.128Z.png"
  static std::string fileName(Clock::time_point when);

 private:
  double threshold_;
  bool paused_ = false;
};

}  // namespace kal
