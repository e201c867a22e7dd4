#include "receiver/sync/boundary_refine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

#include "receiver/carriers/analytic_samples.h"
#include "receiver/carriers/carrier_index.h"
#include "receiver/carriers/window_phasors.h"

namespace kal {
namespace {

// Trial boundaries this far either side of the rough one.
constexpr int kReach = 48;
constexpr int kTrials = 2 * kReach + 1;
// The notch counts when its bottom lies this far below the middle (median)
// of the empty bins' power over the trials.
constexpr double kNotchDepth = 0.5;

// The empty bins' power, as a sliding transform: the window starting at s is
// the one at s - 1 less its first sample, plus the next, turned by a bin.
struct GapBins {
  static constexpr int kCount = kGapLastBin - kGapFirstBin + 1;
  std::array<std::complex<double>, kCount> x{}, turn{};

  explicit GapBins(const std::complex<double>* samples) {
    for (int i = 0; i < kCount; ++i) {
      turn[i] = std::polar(1.0, 2.0 * std::numbers::pi * (kGapFirstBin + i) / kWindowLength);
      std::complex<double> s, t = 1.0;
      const std::complex<double> step = std::conj(turn[i]);
      for (int n = 0; n < kWindowLength; ++n, t *= step) s += samples[n] * t;
      x[i] = s;
    }
  }
  // Moves the window one sample on; `samples` points at its old first sample.
  void slide(const std::complex<double>* samples) {
    const std::complex<double> d = samples[kWindowLength] - samples[0];
    for (int i = 0; i < kCount; ++i) x[i] = (x[i] + d) * turn[i];
  }
  double power() const {
    double p = 0.0;
    for (const std::complex<double>& v : x) p += std::norm(v);
    return p;
  }
};

}  // namespace

double refineBoundary(const SampleStream& stream, double rough, double mixerHz) {
  const long long c = std::llround(rough);
  const long long first = c - kReach;
  const long long start = first - kWindowLength;
  if (!stream.holds(start - AnalyticSamples::kReach, first + kTrials + kWindowLength + AnalyticSamples::kReach)) {
    return rough;
  }
  // The analytic signal, mixed down so that every carrier sits on its bin: a
  // carrier between bins, or a mirror image of one (of the real samples),
  // would spread into the empty ones more than the boundary does.
  std::array<std::complex<double>, kTrials + 2 * kWindowLength> mixed;
  thread_local AnalyticSamples analytic;
  analytic.fill(stream, start, start + static_cast<long long>(mixed.size()));
  const double turns = std::fmod(mixerHz * static_cast<double>(start) / kRxSampleRate, 1.0);
  std::complex<double> m = std::polar(1.0, -2.0 * std::numbers::pi * turns);
  const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * mixerHz / kRxSampleRate);
  const std::complex<float>* x = analytic.at(start);
  for (std::size_t i = 0; i < mixed.size(); ++i, m *= step) mixed[i] = std::complex<double>(x[i]) * m;
  GapBins before(mixed.data()), after(mixed.data() + kWindowLength);
  std::array<double, kTrials> g;
  for (int i = 0; i < kTrials; ++i) {
    g[i] = before.power() + after.power();
    if (i + 1 < kTrials) {
      before.slide(mixed.data() + i);
      after.slide(mixed.data() + kWindowLength + i);
    }
  }
  const int lowest = static_cast<int>(std::min_element(g.begin(), g.end()) - g.begin());
  std::array<double, kTrials> sorted = g;
  std::nth_element(sorted.begin(), sorted.begin() + kTrials / 2, sorted.end());
  if (!(g[lowest] < kNotchDepth * sorted[kTrials / 2])) return rough;
  // The bottom between samples, from a parabola through it and its neighbours.
  double fraction = 0.0;
  if (lowest > 0 && lowest + 1 < kTrials) {
    const double curve = g[lowest - 1] - 2.0 * g[lowest] + g[lowest + 1];
    if (curve > 0.0) fraction = std::clamp(0.5 * (g[lowest - 1] - g[lowest + 1]) / curve, -0.5, 0.5);
  }
  return static_cast<double>(first + lowest) + fraction;
}

}  // namespace kal
