// The analytic signal of a real sound (the sound plus j times its Hilbert
// transform): only positive frequencies, so that multiplying it by a complex
// exponential moves every frequency the same way, as a single-sideband radio
// tuned off frequency does.
#pragma once

#include <complex>
#include <memory>
#include <span>

#include "channel/fft_filter.h"

namespace kal::channel {

class AnalyticSignal {
 public:
  // The transformer (liquid-dsp's half-band design) is long enough for
  // frequencies down to about 100 Hz at any sample rate; it is run by fast
  // convolution.
  explicit AnalyticSignal(double sampleRate);

  // Output n is the analytic signal of input n - delay().
  int delay() const { return delay_; }
  // out.size() must equal in.size().
  void process(std::span<const float> in, std::span<std::complex<float>> out);

 private:
  std::unique_ptr<FftFilter> filter_;
  int delay_ = 0;
};

}  // namespace kal::channel
