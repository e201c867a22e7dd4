// The picture timing: boundary n at start + n * period. The boundaries found
// place the line; the period comes from them too (a straight line through the
// most recent ones) until the decoded pictures have measured it more closely
// (a line length a little off shows in every rest line), so that one boundary
// found a little off does not move a picture and a sample clock that runs fast
// or slow against the sender's is followed.
#pragma once

#include <deque>

#include "formats/picture_signal.h"

namespace kal {

class PictureClock {
 public:
  // Boundary number `n` was found at absolute sample position `position`.
  void found(long long n, double position);
  bool empty() const { return points_.empty(); }
  // A decoded picture showed the period to be `period` +- `error` samples.
  void measuredPeriod(double period, double error);
  // Where boundary n lies by the fitted line.
  double boundary(long long n) const;
  // Receiver samples per picture, and the sender's sample clock against the
  // receiver's in parts per million (positive: the sender runs fast, so a
  // picture takes fewer received samples).
  double period() const { return period_; }
  double ppm() const { return (kCaptureSamples / period_ - 1.0) * 1e6; }
  // Forgets everything (after losing the signal).
  void reset();

 private:
  void fit();

  struct Point {
    long long n;
    double position;
  };
  std::deque<Point> points_;
  double start_ = 0.0;
  double period_ = kCaptureSamples;
  // The measured period: weighted mean of recent measurements, and the sum of
  // their weights (older ones count less and less).
  double measured_ = kCaptureSamples;
  double measuredWeight_ = 0.0;
};

}  // namespace kal
