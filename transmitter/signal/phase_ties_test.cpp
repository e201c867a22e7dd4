#include "transmitter/signal/phase_ties.h"

#include <gtest/gtest.h>

#include <random>

#include "transmitter/signal/carrier_phase.h"

namespace kal {
namespace {

std::int64_t stepFixOf(float frequency) {
  std::int64_t p = 0, stepFix = 0;
  EXPECT_TRUE(phase_fix::toFix(0.0f, phase_fix::stepOf(frequency), p, stepFix));
  return stepFix;
}

TEST(PhaseTies, WithoutTiesTheFixedPointStepIsTheRecurrence) {
  // From an arbitrary first phase, every step after the first: frequencies
  // across the carriers' range, the fixed-point and direct phases must never
  // part over many turns.
  std::mt19937 gen(17);
  std::uniform_real_distribution<float> anyF(292.0f, 2800.0f), anyPhase(0.0f, kTwoPiFloat);
  int tested = 0;
  for (int line = 0; line < 3000; ++line) {
    const float F = anyF(gen);
    const double step = phase_fix::stepOf(F);
    std::int64_t stepFix = stepFixOf(F);
    if (!phase_ties::noTies(stepFix)) continue;
    ++tested;
    float phi = directStep(anyPhase(gen), step);  // the line's first step, not covered
    std::int64_t p = 0;
    ASSERT_TRUE(phase_fix::toFix(phi, step, p, stepFix));
    for (int n = 0; n < 2000; ++n) {
      phi = directStep(phi, step);
      p = phase_fix::step(p, stepFix);
      ASSERT_EQ(double(phi), phase_fix::toRadians(p)) << "F " << F << " step " << n;
    }
  }
  EXPECT_GT(tested, 2990);  // ties are rare among frequencies off the rest ones
}

TEST(PhaseTies, FrequenciesThatMeetTiesAreFound) {
  // 640 and 1920 (steps 2pi/30 and 2pi/10 of the single-precision 2pi) put
  // sums exactly half way between floats, and so may 300 (2pi/64, a multiple
  // of 2^-28); the fixed-point step rounds some of those the other way. 1800
  // (3 * 2pi/32) cannot: its sums stay an odd multiple of 2^-26 off the floats.
  for (const float F : {640.0f, 1920.0f, 300.0f}) {
    EXPECT_FALSE(phase_ties::noTies(stepFixOf(F))) << "F " << F;
  }
  EXPECT_TRUE(phase_ties::noTies(stepFixOf(1800.0f)));
  // Where a step does part from the recurrence, the check has said so.
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> anyPhase(0.0f, kTwoPiFloat);
  for (const float F : {640.0f, 1920.0f}) {
    const double step = phase_fix::stepOf(F);
    bool parted = false;
    for (int start = 0; start < 20 && !parted; ++start) {
      float phi = directStep(anyPhase(gen), step);
      std::int64_t p = 0, stepFix = 0;
      ASSERT_TRUE(phase_fix::toFix(phi, step, p, stepFix));
      for (int n = 0; n < 2000 && !parted; ++n) {
        phi = directStep(phi, step);
        p = phase_fix::step(p, stepFix);
        parted = double(phi) != phase_fix::toRadians(p);
      }
    }
    EXPECT_TRUE(parted) << "F " << F;
  }
}

TEST(PhaseTies, TwentyBitsSettleWhatTheBinadesWould) {
  // The shortcut against the binade-by-binade check: steps across the range,
  // and the same with bits 6..25 made all zeros or all ones (where it must
  // ask the binades), among them steps that meet ties.
  std::mt19937_64 gen(23);
  std::uniform_int_distribution<std::int64_t> anyStep(std::int64_t{1} << 52, (std::int64_t{1} << 56) - 1);
  constexpr std::int64_t kTwenty = ((std::int64_t{1} << 20) - 1) << 6;
  int ties = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::int64_t step = anyStep(gen);
    for (const std::int64_t s : {step, step & ~kTwenty, step | kTwenty, step & ~(kTwenty | 63), step | kTwenty | 63}) {
      ASSERT_EQ(phase_ties::noTies(s), phase_ties::noTiesInAnyBinade(s)) << "step " << s;
      ties += phase_ties::noTies(s) ? 0 : 1;
    }
  }
  EXPECT_GT(ties, 1000);
}

}  // namespace
}  // namespace kal
