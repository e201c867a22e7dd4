#include "receiver/carriers/analytic_samples.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/cpu/vector_dispatch.h"

namespace kal {
namespace {

// Kaiser window for about 50 dB: the images of carriers from 200 Hz up to
// 200 Hz short of half the sample rate stay that far down.
constexpr double kKaiserBeta = 4.55;

// h[i] = sum over the taps of tap k * (x[i - m] - x[i + m]), m = 2k + 1.
KAL_CLONES_AVX2 void transformLoop(const float* __restrict x, float* __restrict h, long long n,
                                   const float* __restrict taps, int tapCount) {
  for (long long i = 0; i < n; ++i) h[i] = taps[0] * (x[i - 1] - x[i + 1]);
  for (int k = 1; k < tapCount; ++k) {
    const int m = 2 * k + 1;
    const float tap = taps[k];
    for (long long i = 0; i < n; ++i) h[i] += tap * (x[i - m] - x[i + m]);
  }
}

}  // namespace

AnalyticSamples::AnalyticSamples() {
  // The ideal transformer 2 / (pi n) at odd n, under a Kaiser window.
  const double norm = std::cyl_bessel_i(0.0, kKaiserBeta);
  for (int i = 0; i < kTaps; ++i) {
    const int n = 2 * i + 1;
    const double r = static_cast<double>(n) / (kReach + 1);
    const double w = std::cyl_bessel_i(0.0, kKaiserBeta * std::sqrt(1.0 - r * r)) / norm;
    taps_[i] = static_cast<float>(2.0 / (std::numbers::pi * n) * w);
  }
}

void AnalyticSamples::fill(const SampleStream& stream, long long from, long long to) {
  const long long n = std::max(0LL, to - from);
  // The samples with the transformer's reach either side, silence where the
  // stream holds none.
  const long long first = from - kReach, last = from + n + kReach;
  real_.resize(static_cast<std::size_t>(last - first));
  const long long a = std::clamp(stream.begin(), first, last), b = std::clamp(stream.end(), a, last);
  std::fill(real_.begin(), real_.begin() + (a - first), 0.0f);
  if (a < b) std::copy(stream.at(a), stream.at(a) + (b - a), real_.begin() + (a - first));
  std::fill(real_.begin() + (b - first), real_.end(), 0.0f);
  base_ = from;
  // Tap by tap over all the samples, so that the inner loop runs along them.
  imag_.resize(static_cast<std::size_t>(n));
  const float* x = real_.data() + kReach;
  transformLoop(x, imag_.data(), n, taps_.data(), kTaps);
  data_.resize(static_cast<std::size_t>(n));
  for (long long i = 0; i < n; ++i) data_[i] = {x[i], imag_[i]};
  samples_ = data_.data();
  size_ = data_.size();
}

void AnalyticSamples::view(long long from, std::span<const std::complex<float>> samples) {
  base_ = from;
  samples_ = samples.data();
  size_ = samples.size();
}

}  // namespace kal
