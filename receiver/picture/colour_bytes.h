// Colour bytes of four doubles at once, as colourByte gives them one at a time,
// for the colour passes' vector kernels.
#pragma once

#include <cstdint>

namespace kal::colour_bytes {

using Doubles4 = double __attribute__((vector_size(32)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));

// Round half to even, then limit to 0..255; not-a-number gives 0. With integer
// limits, limiting first and rounding after gives the same result; the
// comparisons are written so that not-a-number fails them and becomes 0. The
// add-and-subtract rounds half to even in the default rounding mode.
[[gnu::always_inline]] inline Ints4 toBytes(const Doubles4& value) {
  const Doubles4 zero = {0.0, 0.0, 0.0, 0.0}, top = {255.0, 255.0, 255.0, 255.0};
  const Doubles4 round = {0x1.8p52, 0x1.8p52, 0x1.8p52, 0x1.8p52};
  Doubles4 x = value > zero ? value : zero;
  x = x < top ? x : top;
  x = (x + round) - round;
  return __builtin_convertvector(x, Ints4);
}

}  // namespace kal::colour_bytes
