// Test support: the values the transmitter puts on every carrier in every line
// for a picture (96 x 128 RGB, rows top-down), worked out from the pixels the
// way the modulator does, to hold decoded values against.
#pragma once

#include <cstdint>
#include <span>

#include "receiver/carriers/carrier_index.h"
#include "receiver/whole/picture_values.h"

namespace kal::testing {

// Y, V and U of the block of row pair i (1..64) and column pair t (1..47).
struct BlockColour {
  double y = 0.0, v = 0.0, u = 0.0;
};

inline BlockColour blockColour(std::span<const std::uint8_t> picture, int i, int t) {
  double sum[3] = {};
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      const int y = 128 - 2 * i + dy, x = 96 - 2 * t + dx;
      for (int ch = 0; ch < 3; ++ch) sum[ch] += picture[(y * kSourceWidth + x) * 3 + ch];
    }
  }
  const double r = sum[0] / kBlockSumDivisor, g = sum[1] / kBlockSumDivisor, b = sum[2] / kBlockSumDivisor;
  return {kLumaFromRed * r + kLumaFromGreen * g + kLumaFromBlue * b,
          kRedDiffFromRed * r - kRedDiffFromGreen * g - kRedDiffFromBlue * b,
          -kBlueDiffFromRed * r - kBlueDiffFromGreen * g + kBlueDiffFromBlue * b};
}

// [carrier index][line - 1] as PictureValues holds them.
inline PictureValues sentValues(std::span<const std::uint8_t> picture) {
  PictureValues out;
  for (int c = 0; c < kCarrierCount; ++c) {
    const int k = carrierOfIndex(c);
    for (int t = 1; t <= kPictureLines; ++t) {
      double v = 0.0;
      if (isLumaIndex(c)) {
        v = blockColour(picture, lumaRowPair(k), t).y;
      } else if (c < kFirstBlueIndex) {
        for (int i = 0; i < kRedRowPairs; ++i) v += blockColour(picture, redFirstRowPair(k) + i, t).v;
        v /= kRedRowPairs;
      } else {
        for (int i = 0; i < kBlueRowPairs; ++i) v += blockColour(picture, blueFirstRowPair(k) + i, t).u;
        v /= kBlueRowPairs;
      }
      out.value[c][t - 1] = static_cast<float>(v);
    }
  }
  return out;
}

}  // namespace kal::testing
