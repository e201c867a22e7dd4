/*
 * Builds the two-path channel. The constructor splits the profile's delay into whole samples plus
 * a fraction and, for a real fraction, designs Kaiser-windowed sinc taps. process() keeps a ring
 * of recent inputs, reads the direct path kHalfTaps samples back and the late path a further delay
 * back, and weights each by its own Doppler gain.
 */
#include "channel/two_path_fading.h"

#include <cmath>
#include <numbers>

namespace kal::channel {

namespace {

// Kaiser window of shape beta over |x| <= half, by the Bessel series.
double besselI0(double x) {
  // Power series for I0: each term is the previous one times (x/2k)^2, with 39 terms.
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

double kaiser(double x, double half, double beta) {
  const double r = x / half;
  // Zero outside the open interval; at x = 0 the ratio is 1.
  if (r <= -1.0 || r >= 1.0) return 0.0;
  return besselI0(beta * std::sqrt(1.0 - r * r)) / besselI0(beta);
}

constexpr double kWindowBeta = 8.0;

}  // namespace

// Each path's gains get their own stream of the one seed, so the two fades are independent.
TwoPathFading::TwoPathFading(const FadingProfile& profile, double sampleRate, std::uint64_t seed)
    : first_(profile.dopplerSpreadHz, sampleRate, streamSeed(seed, 1)),
      second_(profile.dopplerSpreadHz, sampleRate, streamSeed(seed, 2)) {
  // For example 4.8 samples gives a whole delay of 4 and a fraction of 0.8.
  const double delaySamples = profile.delaySeconds * sampleRate;
  wholeDelay_ = static_cast<int>(std::floor(delaySamples));
  double fraction = delaySamples - wholeDelay_;
  // Fractions within 1e-9 of 0 or 1 count as whole, so no taps are built for them.
  if (fraction > 1e-9 && fraction < 1.0 - 1e-9) {
    // Tap k (k = -H..H) weighs the sample k + wholeDelay + H before the newest.
    for (int k = -kHalfTaps; k <= kHalfTaps; ++k) {
      // x is never an integer here, so the sinc never divides by zero.
      const double x = k - fraction;
      const double sinc = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      // The window's half width is kHalfTaps + 1, so even the outermost taps keep a nonzero
      // weight.
      delayTaps_.push_back(static_cast<float>(sinc * kaiser(x, kHalfTaps + 1.0, kWindowBeta)));
    }
  } else if (fraction >= 1.0 - 1e-9) {
    ++wholeDelay_;
  }
  // The oldest sample read has age wholeDelay + 2 * kHalfTaps, which stays below the ring's size.
  history_.assign(static_cast<std::size_t>(wholeDelay_ + 2 * kHalfTaps + 2), {});
}

void TwoPathFading::process(std::span<std::complex<float>> samples) {
  const float pathScale = static_cast<float>(std::numbers::sqrt2 / 2);  // power 1/2 each
  for (auto& s : samples) {
    // The ring advances before storing, so age 0 is always the sample just written.
    newest_ = (newest_ + 1) % history_.size();
    history_[newest_] = s;
    // The direct path is held back kHalfTaps samples so the late path's filter can reach kHalfTaps
    // samples either side of its delayed point.
    const std::complex<float> direct = at(kHalfTaps);
    std::complex<float> late;
    if (delayTaps_.empty()) {
      late = at(static_cast<std::size_t>(kHalfTaps + wholeDelay_));
    } else {
      for (int k = -kHalfTaps; k <= kHalfTaps; ++k) {
        late += delayTaps_[static_cast<std::size_t>(k + kHalfTaps)] *
                at(static_cast<std::size_t>(kHalfTaps + wholeDelay_ + k));
      }
    }
    // Each path is scaled by sqrt(2)/2, halving its power.
    s = pathScale * (first_.next() * direct + second_.next() * late);
  }
}

}  // namespace kal::channel
