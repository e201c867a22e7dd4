// The radio's pass band: a linear-phase FIR band-pass (Kaiser window, by
// fast convolution), so every frequency in the band is delayed by the same
// delay(). Real taps: it filters the real and imaginary parts alike.
#pragma once

#include <complex>
#include <memory>
#include <span>
#include <vector>

#include "channel/fft_filter.h"

namespace kal::channel {

class BandFilter {
 public:
  // Passes lowHz..highHz (half gain at each edge, about 150 Hz wide
  // transitions). lowHz <= 0 leaves the low side open and highHz >= half the
  // sample rate the high side. Throws std::invalid_argument unless
  // lowHz < highHz.
  BandFilter(double sampleRate, double lowHz, double highHz);

  // Output n is the filtered input n - delay().
  int delay() const { return delay_; }
  // In place.
  void process(std::span<std::complex<float>> samples);
  const std::vector<float>& taps() const { return taps_; }

 private:
  std::vector<float> taps_;
  std::unique_ptr<FftFilter> filter_;
  int delay_ = 0;
};

}  // namespace kal::channel
