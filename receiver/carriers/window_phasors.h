// Measures the 49 carriers in one window of 256 samples placed anywhere in the
// stream, to a fraction of a sample: the window's samples are mixed down by a
// chosen frequency, transformed (FFTW), and each carrier's bin is turned to
// read the carrier's phase at the window's start.
#pragma once

#include <array>
#include <complex>
#include <vector>

#include "formats/picture_signal.h"
#include "receiver/carriers/analytic_samples.h"
#include "receiver/carriers/sample_stream.h"

struct fftwf_plan_s;

namespace kal {

inline constexpr int kWindowLength = kRxSamplesPerLine;  // 256

struct CarrierPhasors {
  std::array<std::complex<float>, kCarrierCount> z{};
  float noise = 0.0f;  // mean power of the bins that hold no carrier
};

class WindowPhasors {
 public:
  WindowPhasors();
  ~WindowPhasors();
  WindowPhasors(const WindowPhasors&) = delete;
  WindowPhasors& operator=(const WindowPhasors&) = delete;

  // The window of 256 samples that starts at absolute position `start`. A
  // carrier at 37.5 k + mixer Hz lands on bin k; the luma carriers are mixed
  // by `lumaMixerHz`, the colour carriers by `colourMixerHz` (one transform
  // when the two are equal). Samples start - 1 .. start + 256 must be held.
  void measure(const SampleStream& stream, double start, double lumaMixerHz, double colourMixerHz, CarrierPhasors& out);
  // The same window of the analytic signal: no carrier's mirror image in any
  // bin, and every phasor twice as strong as from the real samples.
  void measure(const AnalyticSamples& samples, double start, double lumaMixerHz, double colourMixerHz,
               CarrierPhasors& out);

 private:
  template <typename Samples>
  void measureAny(const Samples& samples, double start, double lumaMixerHz, double colourMixerHz, CarrierPhasors& out);
  // Transforms the window from `first`; returns the mixer's turn at its start
  // still to be put on the bins read (1 where the samples took it).
  template <typename Samples>
  std::complex<float> transform(const Samples& samples, long long first, double mixerHz);
  const std::vector<std::complex<float>>& table(double mixerHz);

  std::complex<float>* in_ = nullptr;
  std::complex<float>* out_ = nullptr;
  fftwf_plan_s* plan_ = nullptr;
  // e^(-j 2 pi f n / 9600) for n = 0..255, for the last two mixer frequencies.
  std::array<double, 2> tableHz_{1e300, 1e300};
  std::array<std::vector<std::complex<float>>, 2> tables_;
  int nextTable_ = 0;
};

}  // namespace kal
