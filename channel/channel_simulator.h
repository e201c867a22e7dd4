// The simulated voice channel, a stream at a time: sample-clock difference,
// single-sideband frequency shift, two-path fading, white Gaussian noise and
// the radio's pass band, in the order the sound meets them on the air. The
// output is aligned with the input (the filters' delays are taken out) and,
// without a clock difference, exactly as long.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "channel/analytic_signal.h"
#include "channel/band_filter.h"
#include "channel/channel_settings.h"
#include "channel/clock_difference.h"
#include "channel/gaussian_noise.h"
#include "channel/two_path_fading.h"

namespace kal::channel {

// Mean of the squared samples (0 for none).
double meanPower(std::span<const float> samples);

// Standard deviation of the white noise, over the whole band up to half the
// sample rate, that puts `signalPower / snr` into 2500 Hz.
double noiseSigma(double signalPower, double snrDb, double sampleRate);

class ChannelSimulator {
 public:
  // `signalPower` is the mean power of the whole input (meanPower), the
  // reference for the noise. Throws std::invalid_argument for settings the
  // sample rate cannot carry (a pass band or shift beyond half the rate).
  ChannelSimulator(const ChannelSettings& settings, double sampleRate, double signalPower);

  // Appends the output that is ready for `in` (in sample units, as read).
  void process(std::span<const float> in, std::vector<float>& out);
  // Ends the input and appends the rest of the output.
  void finish(std::vector<float>& out);

 private:
  void run(std::span<const float> in, std::vector<float>& out);

  ChannelSettings settings_;
  double sampleRate_;
  double noiseSigma_ = 0.0;
  std::unique_ptr<ClockDifference> clock_;  // none without a clock difference
  AnalyticSignal analytic_;
  std::unique_ptr<TwoPathFading> fading_;  // none without fading
  BandFilter band_;
  GaussianNoise noise_;
  double phase_ = 0.0;       // of the frequency shift, in turns
  std::int64_t mixed_ = 0;   // samples through the mixer so far
  int beforeMixer_ = 0;      // delay of the filters in front of the mixer
  std::int64_t toSkip_ = 0;  // filter delay still to drop from the output
  int latency_ = 0;
  std::vector<float> resampled_;
  std::vector<std::complex<float>> analyticBlock_;
  std::vector<float> realBlock_;
  bool finished_ = false;
};

// The whole channel on a whole sound.
std::vector<float> simulateChannel(std::span<const float> input, double sampleRate, const ChannelSettings& settings);

// Rounds to 16-bit samples, clipping at full scale; returns how many clipped.
std::size_t toPcm16(std::span<const float> in, std::vector<std::int16_t>& out);

}  // namespace kal::channel
