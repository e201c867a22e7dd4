#include "receiver/whole/still_average.h"

#include <cmath>

#include "receiver/carriers/carrier_index.h"

namespace kal {
namespace {

constexpr int kMaxCopies = 64;

}  // namespace

int StillAverage::add(PictureValues& values) {
  if (copies_ > 0) {
    // The mean square difference, in units of the expected one: about 1 for the
    // same picture under noise, far more for another picture.
    double ratio = 0.0;
    int n = 0;
    for (int c = 0; c < kCarrierCount; ++c) {
      for (int t = 0; t < kPictureLines; ++t) {
        const double d = values.value[c][t] - sum_.value[c][t];
        const double v = values.variance[c][t] + sum_.variance[c][t] + 0.02;
        ratio += std::min(d * d / v, 25.0);
        ++n;
      }
    }
    ratio /= n;
    if (ratio > 2.0) copies_ = 0;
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
