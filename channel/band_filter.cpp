#include "channel/band_filter.h"

#include <complex>  // before liquid.h, which then uses std::complex
#include <liquid/liquid.h>

#include <stdexcept>

namespace kal::channel {

namespace {

constexpr double kTransitionHz = 150.0;
constexpr float kStopBandDb = 60.0f;

// Kaiser low-pass of unit gain at 0 Hz; `cutoff` is in cycles per sample.
std::vector<float> lowPass(unsigned length, double cutoff) {
  std::vector<float> h(length);
  liquid_firdes_kaiser(length, static_cast<float>(cutoff), kStopBandDb, 0.0f, h.data());
  // liquid's design has 1 at the centre tap, a gain of 1 / (2 cutoff).
  for (float& v : h) v = static_cast<float>(v * 2.0 * cutoff);
  return h;
}

}  // namespace

BandFilter::BandFilter(double sampleRate, double lowHz, double highHz) {
  if (!(sampleRate > 0) || !(lowHz < highHz)) {
    throw std::invalid_argument("the pass band's low edge must be below its high edge");
  }
  const double nyquist = sampleRate / 2;
  unsigned length = estimate_req_filter_len(static_cast<float>(kTransitionHz / sampleRate), kStopBandDb);
  length |= 1u;  // odd: a whole-sample delay
  taps_.assign(length, 0.0f);
  if (highHz < nyquist) {
    taps_ = lowPass(length, highHz / sampleRate);
  } else {
    taps_[length / 2] = 1.0f;
  }
  if (lowHz > 0) {
    const std::vector<float> below = lowPass(length, lowHz / sampleRate);
    for (unsigned i = 0; i < length; ++i) taps_[i] -= below[i];
  }
  filter_ = std::make_unique<FftFilter>(std::vector<std::complex<double>>(taps_.begin(), taps_.end()));
  delay_ = static_cast<int>(length / 2) + filter_->blockDelay();
}

void BandFilter::process(std::span<std::complex<float>> samples) { filter_->process(samples); }

}  // namespace kal::channel
