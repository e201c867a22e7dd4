// The level of a picture period as sent: its mean power and its peak, in
// decibels below a full-scale square wave (0 dBFS; a full-scale sine is -3).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kal {

struct OutputLevel {
  double rmsDb = -200;  // -200 stands for silence
  double peakDb = -200;
};

OutputLevel measureOutputLevel(std::span<const std::int16_t> samples);

// "-15.2 dBFS (peak -0.0)", or "silent".
std::string outputLevelText(const OutputLevel& level);

}  // namespace kal
