#include "receiver/station/input_level.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kal {

InputLevel measureLevel(std::span<const std::int16_t> samples) {
  InputLevel level;
  if (samples.empty()) return level;
  int peak = 0;
  double sum = 0.0;
  for (std::int16_t s : samples) {
    const int magnitude = std::abs(static_cast<int>(s));
    peak = std::max(peak, magnitude);
    sum += static_cast<double>(s) * s;
  }
  level.clipped = peak >= 32767;
  auto toDb = [](double amplitude) {
    return amplitude > 0.0 ? std::max(InputLevel::kSilence, 20.0 * std::log10(amplitude / 32767.0))
                           : InputLevel::kSilence;
  };
  level.peakDbfs = std::min(0.0, toDb(peak));
  // A sine's RMS is its peak over root 2: read on the same scale as the peak.
  level.rmsDbfs = std::min(0.0, toDb(std::sqrt(2.0 * sum / static_cast<double>(samples.size()))));
  return level;
}

}  // namespace kal
