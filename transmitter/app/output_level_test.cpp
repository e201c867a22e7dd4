/*
 * Checks the printed level for a table of inputs. For the half-scale sine, RMS is 16384/√2/32768 ≈
 * 0.354, giving -9.0, and the peak 0.5 gives -6.0. For one sample of 1 in four, RMS is 0.5/32768,
 * giving -96.3, and the peak gives -90.3.
 */
#include "transmitter/app/output_level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kal {
namespace {

TEST(OutputLevel, MeanPowerAndPeakInDecibels) {
  // 4800 samples of 1000 Hz at 48000 Hz make exactly 100 cycles, so the mean power is that of a
  // whole sine.
  std::vector<std::int16_t> sine(4800);
  for (std::size_t i = 0; i < sine.size(); ++i)
    sine[i] = static_cast<std::int16_t>(std::lround(16384 * std::sin(2 * M_PI * 1000 * double(i) / 48000)));
  const struct {
    const char* name;
    std::vector<std::int16_t> samples;
    const char* text;
  } cases[] = {
      {"silence", std::vector<std::int16_t>(1000, 0), "silent"},
      {"nothing", {}, "silent"},
      {"full-scale square", {-32768, 32767, -32768, 32767}, "0.0 dBFS (peak 0.0)"},
      {"half-scale sine", sine, "-9.0 dBFS (peak -6.0)"},
      {"one sample of one", {1, 0, 0, 0}, "-96.3 dBFS (peak -90.3)"},
  };
  for (const auto& c : cases) EXPECT_EQ(outputLevelText(measureOutputLevel(c.samples)), c.text) << c.name;
}

}  // namespace
}  // namespace kal
