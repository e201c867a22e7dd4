// The row arithmetic the receiver's display and the viewer's window share:
// smoothing along a computed row and filling the two rows between computed rows.
// Both pictures hold a computed row every third pixel row, three bytes a pixel.
// Integer arithmetic only; inline, so each user compiles it with its own flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kal {

// Smoothing of `rowCount` rows of `width` pixels, the first at `firstRow` and
// each `rowStride` bytes after the one before: every pixel but the first and the
// last becomes (2 * itself + right + left) / 4, rounded half to even, per
// channel, from right to left in place, so the right neighbour is already
// smoothed and the left one not yet.
inline void smoothRows(std::uint8_t* firstRow, int rowCount, std::ptrdiff_t rowStride, int width) {
  // Each channel of each row is a chain that carries its last result along;
  // four rows at a time keep twelve independent chains in flight.
  constexpr int kChainRows = 4;
  int m0 = 0;
  const auto smooth = [&](int rows) {
    std::uint8_t* row[kChainRows];
    int right[kChainRows][3];
    for (int i = 0; i < rows; ++i) {
      row[i] = firstRow + (m0 + i) * rowStride;
      for (int ch = 0; ch < 3; ++ch) right[i][ch] = row[i][3 * (width - 1) + ch];
    }
    for (int p = width - 2; p >= 1; --p) {
      for (int i = 0; i < rows; ++i) {
        std::uint8_t* px = row[i] + 3 * p;
        for (int ch = 0; ch < 3; ++ch) {
          // sum / 4 rounded half to even: add just under a half, plus one more
          // when the quotient is odd.
          const int sum = 2 * px[ch] + right[i][ch] + px[ch - 3];
          right[i][ch] = (sum + 1 + ((sum >> 2) & 1)) >> 2;
          px[ch] = static_cast<std::uint8_t>(right[i][ch]);
        }
      }
    }
  };
  for (; m0 + kChainRows <= rowCount; m0 += kChainRows) smooth(kChainRows);
  for (; m0 < rowCount; ++m0) smooth(1);
}

// The two rows after each of `gaps` computed rows (the first at `firstRow`, one
// every three rows of `rowBytes` bytes), up to the next computed row: with
// `interpolate` two thirds and one third of the way, (2a + b) / 3 and
// (a + 2b) / 3 rounded to nearest (a third never falls on a half); otherwise
// copies of the computed row above them.
inline void fillBetweenRows(std::uint8_t* firstRow, int gaps, int rowBytes, bool interpolate) {
  for (int g = 0; g < gaps; ++g) {
    const std::uint8_t* a = firstRow + static_cast<std::ptrdiff_t>(3 * g) * rowBytes;
    const std::uint8_t* b = a + 3 * rowBytes;
    std::uint8_t* first = firstRow + static_cast<std::ptrdiff_t>(3 * g + 1) * rowBytes;
    std::uint8_t* second = first + rowBytes;
    if (interpolate) {
      for (int i = 0; i < rowBytes; ++i) {
        first[i] = static_cast<std::uint8_t>((2u * a[i] + b[i] + 1u) / 3u);
        second[i] = static_cast<std::uint8_t>((a[i] + 2u * b[i] + 1u) / 3u);
      }
    } else {
      std::memcpy(first, a, static_cast<std::size_t>(rowBytes));
      std::memcpy(second, a, static_cast<std::size_t>(rowBytes));
    }
  }
}

}  // namespace kal
