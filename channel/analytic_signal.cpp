#include "channel/analytic_signal.h"

#include <complex>  // before liquid.h, which then uses std::complex
#include <liquid/liquid.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace kal::channel {

namespace {

// Semi-length per sample rate: 300 at 48000/s keeps the error of a tone at
// 100 Hz 70 dB down; 60 at 9600/s does the same.
constexpr double kRatePerSemiLength = 160.0;
constexpr float kStopBandDb = 70.0f;

}  // namespace

AnalyticSignal::AnalyticSignal(double sampleRate) {
  const unsigned m = static_cast<unsigned>(std::max(4.0, std::ceil(sampleRate / kRatePerSemiLength)));
  firhilbf hilbert = firhilbf_create(m, kStopBandDb);
  if (!hilbert) throw std::runtime_error("cannot create the Hilbert transformer");
  // Its impulse response: the input delayed by 2m samples in the real part,
  // the Hilbert transform in the imaginary part.
  std::vector<std::complex<double>> taps(4 * m + 1);
  for (std::size_t i = 0; i < taps.size(); ++i) {
    std::complex<float> y;
    firhilbf_r2c_execute(hilbert, i == 0 ? 1.0f : 0.0f, &y);
    taps[i] = y;
  }
  firhilbf_destroy(hilbert);
  filter_ = std::make_unique<FftFilter>(taps);
  delay_ = static_cast<int>(2 * m) + filter_->blockDelay();
}

void AnalyticSignal::process(std::span<const float> in, std::span<std::complex<float>> out) {
  for (std::size_t i = 0; i < in.size(); ++i) out[i] = in[i];
  filter_->process(out.first(in.size()));
}

}  // namespace kal::channel
