// Colours of the waterfall: each row's power in dB is placed against the
// noise floor, followed from row to row as a low percentile of the row, so a
// carrier a few dB above the noise already shows as blue on black, and the
// strong ones run through cyan and yellow to white. The level of the input
// does not matter, only how far each column stands above the noise.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace kal {

class WaterfallColours {
 public:
  // dB below the floor that are black, and above it that are white.
  static constexpr float kBelowFloor = 4.0f;
  static constexpr float kAboveFloor = 40.0f;

  // Colours one row: 0xffRRGGBB per column.
  void colourRow(std::span<const float> dB, std::span<std::uint32_t> argb);
  // The noise floor followed so far (dB), NaN before the first row.
  float floor() const { return floor_; }

  // The colour of a place 0..1 on the scale (0 black, 1 white).
  static std::uint32_t colourAt(double place);

 private:
  float floor_ = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> sorted_;
};

}  // namespace kal
