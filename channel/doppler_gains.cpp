#include "channel/doppler_gains.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kal::channel {

DopplerGains::DopplerGains(double spreadHz, double sampleRate, std::uint64_t seed) : noise_(seed) {
  if (!(spreadHz > 0) || !(sampleRate > 0)) {
    throw std::invalid_argument("Doppler spread and sample rate must be positive");
  }
  // Power spectrum exp(-f^2 / (2 s^2)) with s = spread / 2 needs a filter
  // H(f) = exp(-f^2 / (4 s^2)), whose impulse response is a Gaussian of
  // standard deviation 1 / (2 pi sqrt(2) s) seconds.
  const double sigmaF = spreadHz / 2.0;
  const double sigmaT = 1.0 / (2.0 * std::numbers::pi * std::numbers::sqrt2 * sigmaF);
  const int half = static_cast<int>(std::ceil(4.0 * sigmaT * kSlowRate));
  double energy = 0.0;
  for (int i = -half; i <= half; ++i) {
    const double t = i / kSlowRate;
    shape_.push_back(std::exp(-t * t / (2.0 * sigmaT * sigmaT)));
    energy += shape_.back() * shape_.back();
  }
  for (double& v : shape_) v /= std::sqrt(energy);
  // Fill the filter with noise so the gains are stationary from the start.
  white_.resize(shape_.size());
  for (auto& w : white_) w = noise_.complex();
  previous_ = nextSlowGain();
  following_ = nextSlowGain();
  step_ = kSlowRate / sampleRate;
}

std::complex<double> DopplerGains::nextSlowGain() {
  newest_ = (newest_ + 1) % white_.size();
  white_[newest_] = noise_.complex();
  std::complex<double> sum;
  std::size_t k = newest_;
  for (const double h : shape_) {
    sum += h * white_[k];
    k = (k == 0 ? white_.size() : k) - 1;
  }
  return sum;
}

}  // namespace kal::channel
