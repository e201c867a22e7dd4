#include "receiver/picture/colour_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "receiver/picture/display_buffer.h"

namespace kal {
namespace {

// The AVX2 colour kernel gives the bytes of the portable one: planes full of
// the values where rounding and limiting differ most easily (exact halves,
// both zeros, infinities, not-a-number, beyond the byte range), then random
// ones, at plain and random colour settings, with and without carried groups.
TEST(ColourStage, KernelsGiveTheSameBytes) {
#if defined(__x86_64__)
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  const double specials[] = {88.5,  89.5,  0.5,     -0.5, 254.5,   255.5,  -0.0,  0.0, NAN, INFINITY,
                             -INFINITY, 1e300, -1e300, 256.0, 0x1.fffffffffffffp-2, -3.0, 127.49999999999999};
  struct Case {
    double contrast, brightness, saturation, tune;
    bool random, carry;
  };
  const Case cases[] = {{1, 0, 0, 0.0, false, false},   {1, 0, 200, 0.0, false, false}, {1, 0.5, 100, 0.25, false, true},
                        {178, 90, 200, 0.0, true, false}, {256, 256, 400, -0.5, true, true}, {0, 0, 0, 0.0, true, false}};
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> value(-1.5, 1.5);
  for (const Case& c : cases) {
    std::vector<std::vector<double>> disc(kSubLines, std::vector<double>(kPlaneSize));
    ColourStagePlanes planes{};
    for (int s = 0; s < kSubLines; ++s) {
      for (int i = 0; i < kPlaneSize; ++i) {
        disc[s][i] = c.random ? value(rng) : specials[(i * 7 + s) % std::size(specials)];
      }
      planes.discriminator[s] = disc[s].data();
    }
    planes.tune = c.tune;
    const ColourSettings settings{c.contrast, c.brightness, c.saturation};
    std::vector<std::uint8_t> plain(4 * kActiveGroups * kDisplayRowBytes), avx2(plain.size());
    for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
    avx2 = plain;
    demodulatedColourStagePlain(planes, settings, c.carry, plain.data());
    demodulatedColourStageAvx2(planes, settings, c.carry, avx2.data());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      ASSERT_EQ(plain[i], avx2[i]) << "row " << i / kDisplayRowBytes << " byte " << i % kDisplayRowBytes
                                   << " contrast " << c.contrast << " saturation " << c.saturation;
    }
  }
#else
  GTEST_SKIP() << "one kernel only";
#endif
}

}  // namespace
}  // namespace kal
