// The gain of one fading path: a complex Gaussian process of mean power 1
// whose spectrum is Gaussian with a given two-sided Doppler spread (2 sigma),
// as in the Watterson model. Computed at a low rate by filtering white noise
// with a Gaussian and interpolated to the sound's sample rate.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "channel/gaussian_noise.h"

namespace kal::channel {

class DopplerGains {
 public:
  // Throws std::invalid_argument unless spreadHz and sampleRate are positive.
  DopplerGains(double spreadHz, double sampleRate, std::uint64_t seed);

  // The gain for the next sample of the sound.
  std::complex<float> next() {
    const std::complex<double> g = previous_ + (following_ - previous_) * position_;
    position_ += step_;
    if (position_ >= 1.0) {
      position_ -= 1.0;
      previous_ = following_;
      following_ = nextSlowGain();
    }
    return std::complex<float>(g);
  }

  // Rate of the gains before interpolation: far above any Doppler spread of
  // the HF conditions (at most a few Hz).
  static constexpr double kSlowRate = 100.0;

 private:
  std::complex<double> nextSlowGain();

  GaussianNoise noise_;
  std::vector<double> shape_;                // Gaussian, sum of squares 1
  std::vector<std::complex<double>> white_;  // ring of the last shape_.size() inputs
  std::size_t newest_ = 0;
  std::complex<double> previous_, following_;
  double position_ = 0.0;  // between previous_ (0) and following_ (1)
  double step_ = 0.0;
};

}  // namespace kal::channel
