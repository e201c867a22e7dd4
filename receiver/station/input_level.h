// The level of the sound input: peak and RMS in dBFS (0 dBFS is the largest
// 16-bit sample; RMS is given for a sine, so a full-scale sine reads 0), and
// whether a sample reached the end of the 16-bit range, that is clipped.
#pragma once

#include <cstdint>
#include <span>

namespace kal {

struct InputLevel {
  static constexpr double kSilence = -120.0;  // dBFS of an all-zero input

  double peakDbfs = kSilence;
  double rmsDbfs = kSilence;
  bool clipped = false;
};

InputLevel measureLevel(std::span<const std::int16_t> samples);

}  // namespace kal
