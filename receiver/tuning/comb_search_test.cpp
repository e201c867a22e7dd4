// The comb search on a made-up picture period: every carrier a steady tone
// somewhere in its band, shifted, in noise. Searched near a shift known to a
// few hertz it finds what the whole search finds.
#include "receiver/tuning/comb_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "formats/picture_signal.h"

namespace kal {
namespace {

std::vector<float> pictureTones(double shiftHz, std::mt19937& random) {
  std::uniform_real_distribution<double> luma(0.0, 8.0), colour(-4.0, 4.0), phase(0.0, 2.0 * std::numbers::pi);
  std::normal_distribution<double> noise(0.0, 1000.0);
  std::vector<double> hz, phases;
  for (int k = kRedFirstCarrier; k <= kBlueLastCarrier; ++k) hz.push_back(kCarrierSpacingHz * k + 1.25 * colour(random));
  for (int k = kLumaFirstCarrier; k <= kLumaLastCarrier; ++k) hz.push_back(kCarrierSpacingHz * k + 1.25 * luma(random));
  for (std::size_t i = 0; i < hz.size(); ++i) phases.push_back(phase(random));
  std::vector<float> samples(kCaptureSamples);
  for (int n = 0; n < kCaptureSamples; ++n) {
    double v = noise(random);
    for (std::size_t i = 0; i < hz.size(); ++i) {
      v += kCarrierAmplitude * std::cos(2.0 * std::numbers::pi * (hz[i] + shiftHz) * n / kRxSampleRate + phases[i]);
    }
    samples[n] = static_cast<float>(v);
  }
  return samples;
}

TEST(CombSearch, NearAKnownShiftFindsWhatTheWholeSearchFinds) {
  CombSearch comb(kCaptureSamples);
  std::mt19937 random(2);
  struct Case {
    double shift, around;  // Hz
  };
  for (const Case& c : {Case{-131.3, -131.3}, Case{0.0, 4.0}, Case{47.6, 41.0}, Case{142.0, 147.5}}) {
    const std::vector<float> samples = pictureTones(c.shift, random);
    const CoarseShift whole = comb.search(samples);
    const CoarseShift near = comb.searchNear(samples, c.around, 8.0);
    EXPECT_NEAR(whole.hz, c.shift, 1.5) << c.shift;
    EXPECT_GT(whole.confidence, 0.1) << c.shift;
    EXPECT_EQ(near.hz, whole.hz) << c.shift << " searched near " << c.around;
    EXPECT_GT(near.confidence, 0.0) << c.shift << " searched near " << c.around;
  }
}

}  // namespace
}  // namespace kal
