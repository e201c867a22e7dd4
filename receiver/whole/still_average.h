// Stations often send the same still picture several times. Consecutive whole
// pictures whose values agree within their noise are averaged, each value
// weighed by its own noise; the first picture that differs starts afresh, so a
// moving scene is never blurred.
#pragma once

#include "receiver/whole/picture_values.h"

namespace kal {

class StillAverage {
 public:
  // Adds a picture; on return `values` holds the average of the copies so far
  // (the picture itself when it differs from the last ones). Returns the count.
  int add(PictureValues& values);
  void reset() { copies_ = 0; }
  // Squared differences of the last picture added to the average before it
  // (smoothed), in units of their expected size under noise alone.
  double lastRatio() const { return lastRatio_; }

 private:
  PictureValues sum_;  // weighted mean so far, with its variance
  int copies_ = 0;
  double lastRatio_ = 0.0;
};

}  // namespace kal
