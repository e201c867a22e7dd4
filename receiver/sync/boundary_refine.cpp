#include "receiver/sync/boundary_refine.h"

#include <fftw3.h>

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
// Window starts looked at: from a window before the first trial to one after
// the last.
constexpr int kStarts = kTrials + kWindowLength;
constexpr int kSamples = kStarts + kWindowLength;
// The notch counts when its bottom lies this far below the middle (median)
// of the empty bins' power over the trials. Noise alone leaves the lowest
// trial at 0.87..0.98 of the middle; a clean channel puts the notch at
// 0.02..0.2, 30 dB at 0.35..0.75.
constexpr double kNotchDepth = 0.8;
constexpr int kGapBins = kGapLastBin - kGapFirstBin + 1;

}  // namespace

// Scratch space and the transform of the first window.
struct BoundaryRefiner::Work {
  Work() {
    in = reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(kWindowLength));
    out = reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(kWindowLength));
    plan = fftwf_plan_dft_1d(kWindowLength, reinterpret_cast<fftwf_complex*>(in), reinterpret_cast<fftwf_complex*>(out),
                             FFTW_FORWARD, FFTW_ESTIMATE);
    for (int i = 0; i < kGapBins; ++i) {
      const double a = 2.0 * std::numbers::pi * (kGapFirstBin + i) / kWindowLength;
      turnRe[i] = static_cast<float>(std::cos(a));
      turnIm[i] = static_cast<float>(std::sin(a));
    }
  }
  ~Work() {
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
  }
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;

  AnalyticSamples analytic;
  std::array<std::complex<float>, kSamples> mixed;
  std::array<float, kGapBins> re, im, turnRe, turnIm;
  std::array<double, kStarts> power;
  std::complex<float>* in = nullptr;
  std::complex<float>* out = nullptr;
  fftwf_plan plan = nullptr;
};

namespace {

using Work = BoundaryRefiner::Work;

// The empty bins' power of the window at every start: the first transformed,
// each next one the one before less its first sample plus the next, turned by
// a bin (a sliding transform).
void gapPower(Work& w) {
  std::copy(w.mixed.begin(), w.mixed.begin() + kWindowLength, w.in);
  fftwf_execute(w.plan);
  for (int i = 0; i < kGapBins; ++i) {
    w.re[i] = w.out[kGapFirstBin + i].real();
    w.im[i] = w.out[kGapFirstBin + i].imag();
  }
  for (int s = 0; s < kStarts; ++s) {
    double p = 0.0;
    for (int i = 0; i < kGapBins; ++i) p += w.re[i] * w.re[i] + w.im[i] * w.im[i];
    w.power[s] = p;
    if (s + 1 == kStarts) break;
    const std::complex<float> d = w.mixed[s + kWindowLength] - w.mixed[s];
    for (int i = 0; i < kGapBins; ++i) {
      const float r = w.re[i] + d.real(), m = w.im[i] + d.imag();
      w.re[i] = r * w.turnRe[i] - m * w.turnIm[i];
      w.im[i] = r * w.turnIm[i] + m * w.turnRe[i];
    }
  }
}

}  // namespace

BoundaryRefiner::BoundaryRefiner() : work_(std::make_unique<Work>()) {}
BoundaryRefiner::~BoundaryRefiner() = default;

double BoundaryRefiner::refine(const SampleStream& stream, double rough, double mixerHz) {
  const long long first = std::llround(rough) - kReach;
  const long long start = first - kWindowLength;
  if (!stream.holds(start - AnalyticSamples::kReach, start + kSamples + AnalyticSamples::kReach)) return rough;
  Work& w = *work_;
  // The analytic signal, mixed down so that every carrier sits on its bin: a
  // carrier between bins, or a mirror image of one (of the real samples),
  // would spread into the empty ones more than the boundary does.
  w.analytic.fill(stream, start, start + kSamples);
  const double turns = std::fmod(mixerHz * static_cast<double>(start) / kRxSampleRate, 1.0);
  std::complex<double> m = std::polar(1.0, -2.0 * std::numbers::pi * turns);
  const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * mixerHz / kRxSampleRate);
  const std::complex<float>* x = w.analytic.at(start);
  for (int i = 0; i < kSamples; ++i, m *= step) w.mixed[i] = x[i] * std::complex<float>(m);
  gapPower(w);
  // Trial boundary first + i: the window ending there and the one starting there.
  std::array<double, kTrials> g;
  for (int i = 0; i < kTrials; ++i) g[i] = w.power[i] + w.power[i + kWindowLength];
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
