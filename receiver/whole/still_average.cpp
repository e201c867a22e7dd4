#include "receiver/whole/still_average.h"

#include <cmath>

#include "receiver/carriers/carrier_index.h"

namespace kal {
namespace {

constexpr int kMaxCopies = 64;
// The squared differences between two copies of one picture add up to about
// the sum of their noise variances; another picture adds its differences.
constexpr double kSameRatio = 1.2;
constexpr double kValueFloor = 0.01;
constexpr double kUselessVariance = 16.0;

}  // namespace

int StillAverage::add(PictureValues& values) {
  if (copies_ > 0) {
    // The mean square difference, in units of the expected one: about 1 for the
    // same picture under noise, far more for another picture.
    // Pictures differ in their shapes, noise from value to value: the
    // differences are compared smoothed over 3 x 3 neighbouring luma values,
    // which leaves a picture's differences and takes most of the noise away.
    double differences = 0.0, expected = 0.0;
    for (int c = 0; c < kLumaCarriers; ++c) {
      for (int t = 0; t < kPictureLines; ++t) {
        double d = 0.0, v = 0.0;
        int m = 0;
        for (int cc = std::max(0, c - 1); cc <= std::min(kLumaCarriers - 1, c + 1); ++cc) {
          for (int tt = std::max(0, t - 1); tt <= std::min(kPictureLines - 1, t + 1); ++tt) {
            d += values.value[cc][tt] - sum_.value[cc][tt];
            v += std::min<double>(values.variance[cc][tt] + sum_.variance[cc][tt], kUselessVariance);
            ++m;
          }
        }
        differences += (d / m) * (d / m);
        expected += v / (m * m) + kValueFloor;
      }
    }
    lastRatio_ = differences / expected;
    if (lastRatio_ > kSameRatio) copies_ = 0;
  }
  if (copies_ == 0) {
    sum_ = values;
    copies_ = 1;
    return 1;
  }
  for (int c = 0; c < kCarrierCount; ++c) {
    for (int t = 0; t < kPictureLines; ++t) {
      const double wa = 1.0 / std::max(sum_.variance[c][t], 1e-6f);
      const double wb = 1.0 / std::max(values.variance[c][t], 1e-6f);
      sum_.value[c][t] = static_cast<float>((wa * sum_.value[c][t] + wb * values.value[c][t]) / (wa + wb));
      sum_.variance[c][t] = static_cast<float>(1.0 / (wa + wb));
    }
  }
  if (copies_ < kMaxCopies) ++copies_;
  const double quality = values.quality;
  const double restHz = values.restShiftHz, restError = values.restShiftError;
  const auto snr = values.snr;
  values = sum_;
  values.quality = quality;
  values.restShiftHz = restHz;
  values.restShiftError = restError;
  values.snr = snr;
  return copies_;
}

}  // namespace kal
