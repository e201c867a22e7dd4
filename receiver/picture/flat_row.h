// Whether a display row holds one byte value throughout. Such a row is its own
// result under the row smoothing and the fill between two such rows of the same
// value, and under the noise blend of the same row when blending equal bytes
// gives them back: the passes leave it as it is. The rows outside the colour
// carriers' slots hold the brightness alone and stay so from buffer to buffer.
#pragma once

#include <cstdint>

#include "receiver/picture/display_buffer.h"

namespace kal {

// Every byte of the kDisplayRowBytes at `row` is `value`: 96 bytes at a time,
// leaving at the first stretch that differs.
inline bool rowHolds(const std::uint8_t* row, std::uint8_t value) {
  constexpr int kStretch = 96;
  static_assert(kDisplayRowBytes % kStretch == 0);
  for (int i = 0; i < kDisplayRowBytes; i += kStretch) {
    std::uint8_t differ = 0;
    for (int j = 0; j < kStretch; ++j) differ |= static_cast<std::uint8_t>(row[i + j] ^ value);
    if (differ) return false;
  }
  return true;
}

inline bool rowIsFlat(const std::uint8_t* row) { return rowHolds(row, row[0]); }

}  // namespace kal
