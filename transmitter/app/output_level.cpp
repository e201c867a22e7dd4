/*
 * measureOutputLevel sums the squares and finds the largest magnitude over the 16-bit samples,
 * then turns the RMS and the peak into decibels relative to 32768. outputLevelText prints both to
 * tenths, or "silent" once the peak is at the -200 floor.
 */
#include "transmitter/app/output_level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kal {

namespace {
constexpr double kFullScale = 32768.0;
constexpr double kSilentDb = -200;

// Zero or below maps to -200, and very small ratios are floored there too; for example, a peak of
// 1 gives 20·log10(1/32768) ≈ -90.3.
double decibels(double ratio) { return ratio > 0 ? std::max(kSilentDb, 20 * std::log10(ratio)) : kSilentDb; }
}  // namespace

OutputLevel measureOutputLevel(std::span<const std::int16_t> samples) {
  // No samples gives the defaults, -200 for both, which the text shows as "silent".
  if (samples.empty()) return {};
  double power = 0;
  int peak = 0;
  for (std::int16_t s : samples) {
    power += double(s) * s;
    peak = std::max(peak, std::abs(int(s)));
  }
  return {decibels(std::sqrt(power / double(samples.size())) / kFullScale), decibels(peak / kFullScale)};
}

std::string outputLevelText(const OutputLevel& level) {
  if (level.peakDb <= kSilentDb) return "silent";
  // Rounded to tenths first, so that a value just below 0 shows as 0.0, not -0.0.
  auto tenths = [](double db) { return std::round(db * 10) / 10 + 0.0; };
  char text[48];
  std::snprintf(text, sizeof text, "%.1f dBFS (peak %.1f)", tenths(level.rmsDb), tenths(level.peakDb));
  return text;
}

}  // namespace kal
