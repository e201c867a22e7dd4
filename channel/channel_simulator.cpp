/*
 * Runs a real sound through the simulated channel. The sound is optionally resampled for a clock
 * difference, turned into its analytic signal, optionally faded, shifted in frequency by a mixer
 * that also adds noise, then band-filtered, and only the real part is kept. The first latency_
 * output samples are dropped so that the output lines up with the input. finish feeds latency_
 * zeros to flush what the filters still hold, and process throws once finish has run.
 */
#include "channel/channel_simulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kal::channel {

double meanPower(std::span<const float> samples) {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (const float s : samples) sum += static_cast<double>(s) * s;
  return sum / static_cast<double>(samples.size());
}

double noiseSigma(double signalPower, double snrDb, double sampleRate) {
  // White noise of variance sigma^2 spreads it over sampleRate / 2 Hz.
  const double noiseIn2500 = signalPower / std::pow(10.0, snrDb / 10.0);
  // Example: signal power 1e6 at 10 dB gives 1e5 in 2500 Hz; at 48000/s the noise spreads over
  // 24000 Hz, so sigma^2 = 1e5 * 24000 / 2500 = 9.6e5 and sigma is about 980.
  return std::sqrt(noiseIn2500 * (sampleRate / 2.0) / kSnrBandwidthHz);
}

namespace {

double checkedRate(double sampleRate, const ChannelSettings& s) {
  if (!(sampleRate > 0)) throw std::invalid_argument("the sample rate must be positive");
  // The comparisons are negated so that a NaN rate, shift or band edge is refused too.
  if (!(std::abs(s.shiftHz) < sampleRate / 2)) {
    throw std::invalid_argument("the shift must stay below half the sample rate");
  }
  if (!(s.bandLowHz < sampleRate / 2)) {
    throw std::invalid_argument("the pass band must start below half the sample rate");
  }
  return sampleRate;
}

}  // namespace

ChannelSimulator::ChannelSimulator(const ChannelSettings& settings, double sampleRate, double signalPower)
    : settings_(settings),
      sampleRate_(checkedRate(sampleRate, settings)),
      analytic_(sampleRate),
      band_(sampleRate, settings.bandLowHz, settings.bandHighHz),
      noise_(streamSeed(settings.seed, 0)) {
  if (settings.snrDb) noiseSigma_ = noiseSigma(signalPower, *settings.snrDb, sampleRate);
  if (settings.clockPpm != 0.0) {
    clock_ = std::make_unique<ClockDifference>(sampleRate, settings.clockPpm);
  }
  if (settings.fading != Fading::None) {
    fading_ = std::make_unique<TwoPathFading>(fadingProfile(settings.fading), sampleRate, settings.seed);
  }
  // The mixer times each sample from the start of the input, so only the delays in front of it
  // count here; the band filter's delay behind it is added only for the output.
  beforeMixer_ = analytic_.delay() + (fading_ ? fading_->delay() : 0);
  latency_ = beforeMixer_ + band_.delay();
  toSkip_ = latency_;
}

void ChannelSimulator::process(std::span<const float> in, std::vector<float>& out) {
  if (finished_) throw std::logic_error("ChannelSimulator::process after finish");
  if (clock_) {
    resampled_.clear();
    clock_->process(in, resampled_);
    run(resampled_, out);
  } else {
    run(in, out);
  }
}

void ChannelSimulator::finish(std::vector<float>& out) {
  if (finished_) return;
  if (clock_) {
    resampled_.clear();
    clock_->finish(resampled_);
    run(resampled_, out);
  }
  finished_ = true;
  // Push the last samples out of the filters.
  const std::vector<float> zeros(static_cast<std::size_t>(latency_), 0.0f);
  run(zeros, out);
}

void ChannelSimulator::run(std::span<const float> in, std::vector<float>& out) {
  const std::size_t n = in.size();
  analyticBlock_.resize(n);
  realBlock_.resize(n);
  analytic_.process(in, analyticBlock_);
  if (fading_) fading_->process(analyticBlock_);
  for (std::size_t i = 0; i < n; ++i) {
    // Re(z e^{j 2 pi phase}): every frequency moves up by the shift.
    const double angle = 2.0 * std::numbers::pi * phase_;
    const std::complex<double> z(analyticBlock_[i]);
    double v = z.real() * std::cos(angle) - z.imag() * std::sin(angle);
    // The shift at the time of the input sample this one stands for.
    const double seconds = static_cast<double>(mixed_++ - beforeMixer_) / sampleRate_;
    phase_ += (settings_.shiftHz + settings_.driftHzPerSecond * seconds) / sampleRate_;
    // Keeping the phase in [0, 1) keeps its precision over long runs, where the accumulated turns
    // would otherwise grow without limit.
    phase_ -= std::floor(phase_);
    if (noiseSigma_ > 0) v += noiseSigma_ * noise_.real();
    // Storing only the real value clears the imaginary part, so the band filter with real taps
    // works on the real sound alone.
    analyticBlock_[i] = static_cast<float>(v);
  }
  band_.process(analyticBlock_);
  for (std::size_t i = 0; i < n; ++i) realBlock_[i] = analyticBlock_[i].real();
  // Example: with 500 samples still to skip, a block of 300 loses all 300 and leaves 200 for the
  // next block.
  const std::size_t skip = static_cast<std::size_t>(std::min<std::int64_t>(toSkip_, static_cast<std::int64_t>(n)));
  toSkip_ -= static_cast<std::int64_t>(skip);
  out.insert(out.end(), realBlock_.begin() + static_cast<std::ptrdiff_t>(skip), realBlock_.end());
}

std::vector<float> simulateChannel(std::span<const float> input, double sampleRate, const ChannelSettings& settings) {
  ChannelSimulator channel(settings, sampleRate, meanPower(input));
  std::vector<float> out;
  out.reserve(input.size() + 16);
  channel.process(input, out);
  channel.finish(out);
  return out;
}

std::size_t toPcm16(std::span<const float> in, std::vector<std::int16_t>& out) {
  std::size_t clipped = 0;
  out.reserve(out.size() + in.size());
  for (const float s : in) {
    // nearbyint rounds in the current rounding mode, to the nearest (ties to even) by default: 0.4
    // gives 0 and -0.6 gives -1.
    double v = std::nearbyint(static_cast<double>(s));
    // Written as !(v <= 32767) so that NaN takes this branch; NaN becomes 0 and is not counted as
    // clipped.
    if (!(v <= 32767.0)) {
      v = std::isnan(v) ? 0.0 : 32767.0;
      clipped += std::isnan(s) ? 0 : 1;
    } else if (v < -32768.0) {
      v = -32768.0;
      ++clipped;
    }
    out.push_back(static_cast<std::int16_t>(v));
  }
  return clipped;
}

}  // namespace kal::channel
