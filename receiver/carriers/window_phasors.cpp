#include "receiver/carriers/window_phasors.h"

#include <fftw3.h>

#include <cmath>
#include <numbers>
#include <type_traits>

#include "receiver/carriers/carrier_index.h"

namespace kal {

WindowPhasors::WindowPhasors() {
  in_ = reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(kWindowLength));
  out_ = reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(kWindowLength));
  plan_ = fftwf_plan_dft_1d(kWindowLength, reinterpret_cast<fftwf_complex*>(in_),
                            reinterpret_cast<fftwf_complex*>(out_), FFTW_FORWARD, FFTW_ESTIMATE);
}

WindowPhasors::~WindowPhasors() {
  fftwf_destroy_plan(plan_);
  fftwf_free(in_);
  fftwf_free(out_);
}

const std::vector<std::complex<float>>& WindowPhasors::table(double mixerHz) {
  for (int i = 0; i < 2; ++i) {
    if (tableHz_[i] == mixerHz) return tables_[i];
  }
  const int i = nextTable_;
  nextTable_ ^= 1;
  tables_[i].resize(kWindowLength);
  for (int n = 0; n < kWindowLength; ++n) {
    const double a = -2.0 * std::numbers::pi * mixerHz * n / kRxSampleRate;
    tables_[i][n] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
  }
  tableHz_[i] = mixerHz;
  return tables_[i];
}

template <typename Samples>
std::complex<float> WindowPhasors::transform(const Samples& stream, long long first, double mixerHz) {
  const std::vector<std::complex<float>>& t = table(mixerHz);
  // The mixer's phase at the window's first sample, from the absolute position
  // (whole turns dropped before the angle is formed).
  const double turns = std::fmod(mixerHz * static_cast<double>(first) / kRxSampleRate, 1.0);
  const double a = -2.0 * std::numbers::pi * turns;
  const std::complex<float> start(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
  const auto* x = stream.at(first);
  if constexpr (std::is_same_v<Samples, AnalyticSamples>) {
    // Complex samples: the mixer's phase at the start turns every bin alike,
    // so it goes onto the bins read instead of every sample.
    for (int n = 0; n < kWindowLength; ++n) in_[n] = x[n] * t[n];
    fftwf_execute(plan_);
    return start;
  } else {
    for (int n = 0; n < kWindowLength; ++n) in_[n] = x[n] * (start * t[n]);
    fftwf_execute(plan_);
    return 1.0f;
  }
}

void WindowPhasors::measure(const SampleStream& stream, double start, double lumaMixerHz, double colourMixerHz,
                            CarrierPhasors& out) {
  measureAny(stream, start, lumaMixerHz, colourMixerHz, out);
}

void WindowPhasors::measure(const AnalyticSamples& samples, double start, double lumaMixerHz, double colourMixerHz,
                            CarrierPhasors& out) {
  measureAny(samples, start, lumaMixerHz, colourMixerHz, out);
}

template <typename Samples>
void WindowPhasors::measureAny(const Samples& stream, double start, double lumaMixerHz, double colourMixerHz,
                               CarrierPhasors& out) {
  const long long first = std::llround(start);
  const double frac = start - static_cast<double>(first);
  // Bin k of a window starting at `first` reads the phase there; a carrier on
  // bin k turns by 2 pi k / 256 per sample, so the phase at `start` is that
  // much further on: e^(j 2 pi k frac / 256), made for a run of neighbouring
  // carriers by turning the first one's by one bin's share at a time.
  const double binTurn = 2.0 * std::numbers::pi * frac / kWindowLength;
  const std::complex<double> nextBin = std::polar(1.0, binTurn);
  auto turnRun = [&](int fromIndex, int toIndex, std::complex<float> startTurn) {
    std::complex<double> turn = std::polar(1.0, binTurn * carrierOfIndex(fromIndex)) * std::complex<double>(startTurn);
    for (int i = fromIndex; i < toIndex; ++i) {
      out.z[i] = out_[carrierOfIndex(i)] * std::complex<float>(turn);
      turn *= nextBin;
    }
  };
  const std::complex<float> lumaTurn = transform(stream, first, lumaMixerHz);
  turnRun(0, kLumaCarriers, lumaTurn);
  double noise = 0.0;
  for (int k = kGapFirstBin; k <= kGapLastBin; ++k) noise += std::norm(out_[k]);
  out.noise = static_cast<float>(noise / (kGapLastBin - kGapFirstBin + 1));
  const std::complex<float> colourTurn =
      colourMixerHz != lumaMixerHz ? transform(stream, first, colourMixerHz) : lumaTurn;
  turnRun(kLumaCarriers, kCarrierCount, colourTurn);
}

}  // namespace kal
