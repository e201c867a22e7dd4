// The row arithmetic the receiver's display and the viewer's window share:
// smoothing along a computed row and filling the two rows between computed rows.
// Both pictures hold a computed row every third pixel row, three bytes a pixel.
// Integer arithmetic only; inline, so each user compiles it with its own flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formats/byte_lanes.h"

namespace kal {

namespace picture_rows_detail {

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using byte_lanes::Words16;

// Transposes 16 rows of 16 bytes: afterwards v[j] holds byte j of every row.
// Four rounds of interleaving the first eight rows with the last eight.
[[gnu::always_inline]] inline void transpose16(Bytes16 (&v)[16]) {
  for (int round = 0; round < 4; ++round) {
    Bytes16 t[16];
    for (int i = 0; i < 8; ++i) {
      t[2 * i] = __builtin_shufflevector(v[i], v[i + 8], 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
      t[2 * i + 1] =
          __builtin_shufflevector(v[i], v[i + 8], 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    }
    for (int i = 0; i < 16; ++i) v[i] = t[i];
  }
}

// The same on both 16-byte halves of 32-byte vectors at once: two sets of 16
// rows, one in the first halves and one in the second, each transposed within
// its halves (on AVX2 each interleave is one instruction for both).
[[gnu::always_inline]] inline void transpose16Halves(byte_lanes::Bytes32 (&v)[16]) {
  for (int round = 0; round < 4; ++round) {
    byte_lanes::Bytes32 t[16];
    for (int i = 0; i < 8; ++i) byte_lanes::interleave(v[i], v[i + 8], t[2 * i], t[2 * i + 1]);
    for (int i = 0; i < 16; ++i) v[i] = t[i];
  }
}

// Sixteen bytes at `low` and sixteen at `high` as the halves of one vector, and
// back (vectors by reference, as in byte_lanes.h).
[[gnu::always_inline]] inline void joinHalves(const std::uint8_t* low, const std::uint8_t* high,
                                              byte_lanes::Bytes32& v) {
  Bytes16 a, b;
  std::memcpy(&a, low, sizeof a);
  std::memcpy(&b, high, sizeof b);
  v = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
}
[[gnu::always_inline]] inline void splitHalves(const byte_lanes::Bytes32& v, std::uint8_t* low, std::uint8_t* high) {
  const Bytes16 a = __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const Bytes16 b = __builtin_shufflevector(v, v, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  std::memcpy(low, &a, sizeof a);
  std::memcpy(high, &b, sizeof b);
}

// Each pixel's new channel value from twice itself, its smoothed right
// neighbour and its left neighbour: the sum / 4 rounded half to even (add
// just under a half, plus one more when the quotient is odd).
inline int smoothedSum(int self, int right, int left) {
  const int sum = 2 * self + right + left;
  return (sum + 1 + ((sum >> 2) & 1)) >> 2;
}

// One row at a time, each channel a chain carrying its last result along;
// four rows at once keep twelve independent chains in flight.
inline void smoothRowsOneByOne(std::uint8_t* firstRow, int rowCount, std::ptrdiff_t rowStride, int width) {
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
          right[i][ch] = smoothedSum(static_cast<int>(px[ch]), right[i][ch], static_cast<int>(px[ch - 3]));
          px[ch] = static_cast<std::uint8_t>(right[i][ch]);
        }
      }
    }
  };
  for (; m0 + kChainRows <= rowCount; m0 += kChainRows) smooth(kChainRows);
  for (; m0 < rowCount; ++m0) smooth(1);
}

// Sixteen rows whose width * 3 bytes are a multiple of 16 (at most 512
// pixels): the rows are turned so that each byte position of the sixteen is
// one vector, the chains run along the positions on sixteen lanes of 16 bits,
// and the bytes are turned back.
[[gnu::always_inline]] inline void smoothSixteenRows(std::uint8_t* firstRow, std::ptrdiff_t rowStride, int width) {
  constexpr int kMaxBytes = 3 * 512;
  Bytes16 column[kMaxBytes];
  const int bytes = 3 * width;
  for (int c = 0; c < bytes; c += 16) {
    Bytes16 v[16];
    for (int r = 0; r < 16; ++r) std::memcpy(&v[r], firstRow + r * rowStride + c, 16);
    transpose16(v);
    for (int j = 0; j < 16; ++j) column[c + j] = v[j];
  }
  Words16 right[3];
  for (int ch = 0; ch < 3; ++ch) right[ch] = __builtin_convertvector(column[3 * (width - 1) + ch], Words16);
  for (int p = width - 2; p >= 1; --p) {
    for (int ch = 0; ch < 3; ++ch) {
      const Words16 self = __builtin_convertvector(column[3 * p + ch], Words16);
      const Words16 left = __builtin_convertvector(column[3 * p - 3 + ch], Words16);
      const Words16 sum = 2 * self + right[ch] + left;  // as smoothedSum, on 16 lanes
      right[ch] = (sum + 1 + ((sum >> 2) & 1)) >> 2;
      column[3 * p + ch] = __builtin_convertvector(right[ch], Bytes16);
    }
  }
  for (int c = 0; c < bytes; c += 16) {
    Bytes16 v[16];
    for (int j = 0; j < 16; ++j) v[j] = column[c + j];
    transpose16(v);
    for (int r = 0; r < 16; ++r) std::memcpy(firstRow + r * rowStride + c, &v[r], 16);
  }
}

// The same for thirty-two rows: each byte position of the rows is one vector
// of 32 bytes (rows 0..15 in its first half, 16..31 in its second), and the
// chains run on two vectors of sixteen 16-bit lanes widened and packed within
// each half (formats/byte_lanes.h).
[[gnu::always_inline]] inline void smoothThirtyTwoRows(std::uint8_t* firstRow, std::ptrdiff_t rowStride, int width) {
  using byte_lanes::Bytes32;
  constexpr int kMaxBytes = 3 * 512;
  Bytes32 column[kMaxBytes];
  const int bytes = 3 * width;
  for (int c = 0; c < bytes; c += 16) {
    Bytes32 v[16];
    for (int r = 0; r < 16; ++r) joinHalves(firstRow + r * rowStride + c, firstRow + (16 + r) * rowStride + c, v[r]);
    transpose16Halves(v);
    for (int j = 0; j < 16; ++j) column[c + j] = v[j];
  }
  Words16 right[3][2], self[3][2];
  for (int ch = 0; ch < 3; ++ch) {
    byte_lanes::widen(column[3 * (width - 1) + ch], right[ch][0], right[ch][1]);
    byte_lanes::widen(column[3 * (width - 2) + ch], self[ch][0], self[ch][1]);
  }
  for (int p = width - 2; p >= 1; --p) {
    for (int ch = 0; ch < 3; ++ch) {
      Words16 left[2];
      byte_lanes::widen(column[3 * p - 3 + ch], left[0], left[1]);
      for (int h = 0; h < 2; ++h) {
        const Words16 sum = 2 * self[ch][h] + right[ch][h] + left[h];  // as smoothedSum, on 16 lanes
        right[ch][h] = (sum + 1 + ((sum >> 2) & 1)) >> 2;
        self[ch][h] = left[h];
      }
      byte_lanes::narrow(right[ch][0], right[ch][1], column[3 * p + ch]);
    }
  }
  for (int c = 0; c < bytes; c += 16) {
    Bytes32 v[16];
    for (int j = 0; j < 16; ++j) v[j] = column[c + j];
    transpose16Halves(v);
    for (int r = 0; r < 16; ++r) splitHalves(v[r], firstRow + r * rowStride + c, firstRow + (16 + r) * rowStride + c);
  }
}

}  // namespace picture_rows_detail

// Smoothing of `rowCount` rows of `width` pixels, the first at `firstRow` and
// each `rowStride` bytes after the one before: every pixel but the first and the
// last becomes (2 * itself + right + left) / 4, rounded half to even, per
// channel, from right to left in place, so the right neighbour is already
// smoothed and the left one not yet. Rows go thirty-two or sixteen at a time
// side by side where the width allows, the others one by one, with the same
// results.
[[gnu::always_inline]] inline void smoothRows(std::uint8_t* firstRow, int rowCount, std::ptrdiff_t rowStride,
                                              int width) {
  int m0 = 0;
  if ((3 * width) % 16 == 0 && width >= 2 && width <= 512) {
    for (; m0 + 32 <= rowCount; m0 += 32)
      picture_rows_detail::smoothThirtyTwoRows(firstRow + m0 * rowStride, rowStride, width);
    for (; m0 + 16 <= rowCount; m0 += 16)
      picture_rows_detail::smoothSixteenRows(firstRow + m0 * rowStride, rowStride, width);
  }
  picture_rows_detail::smoothRowsOneByOne(firstRow + m0 * rowStride, rowCount - m0, rowStride, width);
}

// The two rows after each of `gaps` computed rows (the first at `firstRow`, one
// every three rows of `rowBytes` bytes), up to the next computed row: with
// `interpolate` two thirds and one third of the way, (2a + b) / 3 and
// (a + 2b) / 3 rounded to nearest (a third never falls on a half); otherwise
// copies of the computed row above them.
[[gnu::always_inline]] inline void fillBetweenRows(std::uint8_t* firstRow, int gaps, int rowBytes, bool interpolate) {
  for (int g = 0; g < gaps; ++g) {
    const std::uint8_t* a = firstRow + static_cast<std::ptrdiff_t>(3 * g) * rowBytes;
    const std::uint8_t* b = a + 3 * rowBytes;
    std::uint8_t* first = firstRow + static_cast<std::ptrdiff_t>(3 * g + 1) * rowBytes;
    std::uint8_t* second = first + rowBytes;
    if (interpolate) {
      int i = 0;
      for (; i + 32 <= rowBytes; i += 32) {
        using byte_lanes::Bytes32;
        using byte_lanes::Words16;
        Bytes32 va, vb, vFirst, vSecond;
        std::memcpy(&va, a + i, sizeof va);
        std::memcpy(&vb, b + i, sizeof vb);
        Words16 wa[2], wb[2], f[2], t[2];
        byte_lanes::widen(va, wa[0], wa[1]);
        byte_lanes::widen(vb, wb[0], wb[1]);
        for (int h = 0; h < 2; ++h) {
          f[h] = (2 * wa[h] + wb[h] + 1) / 3;
          t[h] = (wa[h] + 2 * wb[h] + 1) / 3;
        }
        byte_lanes::narrow(f[0], f[1], vFirst);
        byte_lanes::narrow(t[0], t[1], vSecond);
        std::memcpy(first + i, &vFirst, sizeof vFirst);
        std::memcpy(second + i, &vSecond, sizeof vSecond);
      }
      for (; i < rowBytes; ++i) {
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
