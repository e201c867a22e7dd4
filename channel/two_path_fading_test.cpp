// The fading paths on their own: the second path's delay, and the Doppler
// spread of each path's gain.
#include "channel/two_path_fading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace kal::channel {
namespace {

TEST(TwoPathFading, WholeSampleDelayGivesTwoEchoes) {
  // At 48000/s every profile's delay is a whole number of samples: an impulse
  // comes out at delay() and once more the profile's delay later, nowhere else.
  for (const Fading f : {Fading::Good, Fading::Moderate, Fading::Poor}) {
    const FadingProfile profile = fadingProfile(f);
    TwoPathFading fading(profile, 48000, 3);
    EXPECT_TRUE(fading.delayTaps().empty());
    const int direct = fading.delay();
    const int late = direct + static_cast<int>(std::lround(profile.delaySeconds * 48000));
    std::vector<std::complex<float>> s(300);
    s[0] = 1.0f;
    fading.process(s);
    for (int n = 0; n < 300; ++n) {
      if (n == direct || n == late) {
        EXPECT_GT(std::abs(s[n]), 1e-4f) << fadingName(f) << " " << n;
      } else {
        EXPECT_EQ(std::abs(s[n]), 0.0f) << fadingName(f) << " " << n;
      }
    }
  }
}

TEST(TwoPathFading, FractionalDelayFilterDelaysByTheFraction) {
  // At 9600/s and 11025/s the delays fall between samples: the second path's
  // taps, applied to a tone sampled from the newest sample back, must give the
  // tone delay() + profile delay before the newest sample.
  for (const double rate : {9600.0, 11025.0}) {
    for (const Fading f : {Fading::Good, Fading::Moderate, Fading::Poor}) {
      const FadingProfile profile = fadingProfile(f);
      TwoPathFading fading(profile, rate, 3);
      const std::vector<float>& taps = fading.delayTaps();
      ASSERT_FALSE(taps.empty()) << rate;
      const double total = fading.delay() + profile.delaySeconds * rate;
      const int whole = static_cast<int>(std::floor(profile.delaySeconds * rate));
      for (const double hz : {300.0, 1500.0, 3600.0}) {
        const double w = 2 * std::numbers::pi * hz / rate;
        std::complex<double> sum;
        for (std::size_t i = 0; i < taps.size(); ++i)
          sum += double(taps[i]) * std::polar(1.0, -w * double(whole + int(i)));
        EXPECT_LT(std::abs(sum - std::polar(1.0, -w * total)), 2e-3) << rate << " " << fadingName(f) << " " << hz;
      }
    }
  }
}

TEST(DopplerGains, PowerOneAndGaussianSpread) {
  // At the gains' own rate: autocorrelation exp(-2 pi^2 s^2 tau^2) with
  // s = spread / 2, so it falls to one half at tau = 0.1874 / s.
  for (const double spread : {0.5, 1.0}) {
    DopplerGains gains(spread, DopplerGains::kSlowRate, 11);
    std::vector<std::complex<double>> g(200000);
    for (auto& v : g) v = std::complex<double>(gains.next());
    const int lag = static_cast<int>(std::lround(0.1874 / (spread / 2) * DopplerGains::kSlowRate));
    std::complex<double> r0, rLag;
    for (std::size_t n = 0; n + lag < g.size(); ++n) {
      r0 += g[n] * std::conj(g[n]);
      rLag += g[n + lag] * std::conj(g[n]);
    }
    EXPECT_NEAR(r0.real() / double(g.size() - lag), 1.0, 0.1) << spread;
    EXPECT_NEAR(std::abs(rLag) / std::abs(r0), 0.5, 0.08) << spread;
  }
}

}  // namespace
}  // namespace kal::channel
