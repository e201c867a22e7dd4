// Thirty-two bytes as two vectors of sixteen 16-bit lanes and back, moving
// bytes only within each 16-byte half: on AVX2 these are single unpack and pack
// instructions, where a plain widening of sixteen bytes to one vector moves
// data between the register's halves (one such move at a time per cycle).
// The lanes come out in an order of their own, which narrow undoes: for
// lane-wise arithmetic in between the order does not matter.
#pragma once

#include <cstdint>

namespace kal::byte_lanes {

using Bytes32 = std::uint8_t __attribute__((vector_size(32)));
using Words16 = std::uint16_t __attribute__((vector_size(32)));

// Vectors go by reference: by value, 32 bytes would depend on how the caller
// was compiled.

// Bytes 0..7 of a and b interleaved (a's first) into the first half of low,
// bytes 16..23 into its second half; bytes 8..15 and 24..31 likewise into high.
[[gnu::always_inline]] inline void interleave(const Bytes32& a, const Bytes32& b, Bytes32& low, Bytes32& high) {
  low = __builtin_shufflevector(a, b, 0, 32, 1, 33, 2, 34, 3, 35, 4, 36, 5, 37, 6, 38, 7, 39, 16, 48, 17, 49, 18, 50,
                                19, 51, 20, 52, 21, 53, 22, 54, 23, 55);
  high = __builtin_shufflevector(a, b, 8, 40, 9, 41, 10, 42, 11, 43, 12, 44, 13, 45, 14, 46, 15, 47, 24, 56, 25, 57,
                                 26, 58, 27, 59, 28, 60, 29, 61, 30, 62, 31, 63);
}

// Bytes 0..7 and 16..23 of b into low, bytes 8..15 and 24..31 into high, as
// 16-bit lanes (interleaved with zeros).
[[gnu::always_inline]] inline void widen(const Bytes32& b, Words16& low, Words16& high) {
  const Bytes32 zero = {};
  Bytes32 l, h;
  interleave(b, zero, l, h);
  low = reinterpret_cast<Words16>(l);
  high = reinterpret_cast<Words16>(h);
}

// The bytes back from lanes below 256: the inverse of widen.
[[gnu::always_inline]] inline void narrow(const Words16& low, const Words16& high, Bytes32& b) {
  const Bytes32 l = reinterpret_cast<Bytes32>(low), h = reinterpret_cast<Bytes32>(high);
  b = __builtin_shufflevector(l, h, 0, 2, 4, 6, 8, 10, 12, 14, 32, 34, 36, 38, 40, 42, 44, 46, 16, 18, 20, 22, 24, 26,
                              28, 30, 48, 50, 52, 54, 56, 58, 60, 62);
}

}  // namespace kal::byte_lanes
