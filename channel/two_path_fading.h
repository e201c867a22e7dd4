// Two-path (Watterson) fading of an analytic signal: the sum of the signal and
// a copy delayed by the profile's delay, each multiplied by its own fading
// gain (independent, each of mean power 1/2, so the mean power is kept).
// A delay that is not a whole number of samples is made with a windowed-sinc
// fractional-delay filter.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "channel/channel_settings.h"
#include "channel/doppler_gains.h"

namespace kal::channel {

class TwoPathFading {
 public:
  // `profile` must have a positive Doppler spread; its delay may be 0.
  TwoPathFading(const FadingProfile& profile, double sampleRate, std::uint64_t seed);

  // Output n holds input n - delay() on the first path (and the second path
  // another profile-delay later).
  int delay() const { return kHalfTaps; }
  // In place.
  void process(std::span<std::complex<float>> samples);

  // Taps of the second path's fractional delay (tap i weighs the sample i
  // + whole delay before the newest); empty when the delay is whole.
  const std::vector<float>& delayTaps() const { return delayTaps_; }

 private:
  static constexpr int kHalfTaps = 16;

  std::complex<float> at(std::size_t age) const {
    return history_[(newest_ + history_.size() - age) % history_.size()];
  }

  DopplerGains first_, second_;
  int wholeDelay_ = 0;
  std::vector<float> delayTaps_;  // empty when the delay is whole
  std::vector<std::complex<float>> history_;
  std::size_t newest_ = 0;
};

}  // namespace kal::channel
