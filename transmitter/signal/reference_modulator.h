// A direct, unhurried rendering of the modulator: every step written out as
// the signal is defined, one std::sin per sample pair. The tests compare the
// fast modulator against it; it is too slow for real time.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/picture_signal.h"

namespace kal::reference {

// Reads 128 rows of 96 pixels, three bytes each (blue, green, red), reduces them to 2x2 block
// averages and a colour matrix, then sums sine carriers into int32 accumulators before clamping
// them to int16.
inline void modulate(std::span<const std::uint8_t, kCaptureBitmapBytes> bitmap,
                     std::span<std::int16_t, kTxSamplesPerPicture> output) {
  // Split: c = 95 - x, r = 127 - y.
  std::vector<int> blue(96 * 128), green(96 * 128), red(96 * 128);
  auto at = [](std::vector<int>& plane, int c, int r) -> int& { return plane[r * 96 + c]; };
  std::size_t p = 0;
  for (int r = 0; r < 128; ++r) {
    // Columns are walked from 95 down, so the first pixel of each row lands in column 95.
    for (int c = 95; c >= 0; --c) {
      at(blue, c, r) = bitmap[p++];
      at(green, c, r) = bitmap[p++];
      at(red, c, r) = bitmap[p++];
    }
  }
  // Block sums for row pair i = 1..64 and column pair j = 1..48.
  float Rb[65][49] = {}, Gb[65][49] = {}, Bb[65][49] = {};
  for (int j = 1; j <= 48; ++j) {
    for (int i = 1; i <= 64; ++i) {
      // Block (i, j) covers rows 2i-2 and 2i-1 and columns 2j-2 and 2j-1. Row 0 and column 0 of
      // the block arrays stay zero.
      const int c = 2 * j - 2, r = 2 * i - 2;
      auto sum = [&](std::vector<int>& q) {
        return at(q, c, r + 1) + at(q, c, r) + at(q, c + 1, r) + at(q, c + 1, r + 1);
      };
      // Four bytes sum to at most 1020, so a block value is at most 1020/128, about 7.97.
      Rb[i][j] = static_cast<float>(sum(red) / 128.0);
      Gb[i][j] = static_cast<float>(sum(green) / 128.0);
      Bb[i][j] = static_cast<float>(sum(blue) / 128.0);
    }
  }
  // Colour matrix for i = 0..64, j = 0..47, double arithmetic, stored as float.
  float Y[65][49] = {}, V[65][49] = {}, U[65][49] = {};
  for (int i = 0; i <= 64; ++i) {
    for (int j = 0; j <= 47; ++j) {
      const double R = Rb[i][j], G = Gb[i][j], B = Bb[i][j];
      // The float coefficients are widened to double, so the products use their float-rounded
      // values.
      Y[i][j] = static_cast<float>(double(0.3f) * R + double(0.6f) * G + double(0.1f) * B);
      V[i][j] = static_cast<float>(double(0.615f) * R - double(0.515f) * G - double(0.1f) * B);
      U[i][j] = static_cast<float>(-double(0.147f) * R - double(0.289f) * G + double(0.436f) * B);
    }
  }

  // Up to 49 carriers each add at most 1200 in magnitude, which can exceed int16 before the final
  // clamp.
  std::vector<std::int32_t> acc(kTxSamplesPerPicture, 0);
  // phi is shared by every carrier, so each carrier starts at the phase where the previous one
  // ended.
  float phi = 0.0f;
  const double twoPi = kTwoPiFloat;
  auto synthesise = [&](auto frequencyOfLine) {
    for (int n = 1; n < kTxSamplesPerPicture; n += 2) {
      // Picks the column by rounding: n=639 gives 0.499, so column 0, and n=641 gives 0.5008, so
      // column 1.
      const int t = static_cast<int>(std::nearbyint(n / 1280.0));
      const float F = frequencyOfLine(t);
      // One step per sample pair; for example, F=1800 advances phi by 2pi*1800/19200, about 0.589.
      phi = static_cast<float>(double(phi) + double(F) * twoPi / 19200.0);
      if (phi > kTwoPiFloat) phi = static_cast<float>(double(phi) - twoPi);
      const double c = 1200.0 * std::sin(double(phi));
      acc[n] = static_cast<std::int32_t>(std::nearbyint(acc[n] + c));
      acc[n - 1] = static_cast<std::int32_t>(std::nearbyint(acc[n - 1] + c));
    }
  };
  // Luma carrier k reads Y row k-38: k=58 gives 1740 + Y[20][t].
  for (int k = 58; k <= 93; ++k) {
    synthesise([&](int t) { return static_cast<float>(30.0 * k + Y[k - 38][t]); });
  }
  for (int k = 10; k <= 18; ++k) {
    // For k=10 this averages V rows 18 to 21; for k=18 it averages rows 50 to 53.
    const int C = 4 * k - 22;
    synthesise([&](int t) {
      return static_cast<float>(30.0 * k + (double(V[C + 1][t]) + V[C][t] + V[C + 2][t] + V[C + 3][t]) / 4.0);
    });
  }
  for (int k = 19; k <= 22; ++k) {
    // For k=19 this covers U rows 18 to 26. The nine-row mean is added in two parts, with a float
    // rounding of F1 after the first five rows.
    const int C = 9 * k - 153;
    synthesise([&](int t) {
      const float F1 = static_cast<float>(
          30.0 * k + (double(U[C + 1][t]) + U[C][t] + U[C + 2][t] + U[C + 3][t] + U[C + 4][t]) / 9.0);
      return static_cast<float>(double(F1) + (double(U[C + 6][t]) + U[C + 5][t] + U[C + 7][t] + U[C + 8][t]) / 9.0);
    });
  }
  for (int n = 0; n < kTxSamplesPerPicture; ++n) {
    output[n] = static_cast<std::int16_t>(std::clamp(acc[n], -32768, 32767));
  }
}

}  // namespace kal::reference
