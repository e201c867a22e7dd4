#include "receiver/picture/colour_decoder.h"

#include <cmath>
#include <cstring>

namespace kal {
namespace {

// num / den rounded to the nearest integer, ties to even (num >= 0, den > 0).
inline int divideHalfEven(int num, int den) {
  const int q = num / den;
  const int twice = 2 * (num % den);
  if (twice > den || (twice == den && (q & 1))) return q + 1;
  return q;
}

// The same for den = 2^shift.
inline int shiftHalfEven(int num, int shift) {
  const int q = num >> shift;
  const int twice = 2 * (num & ((1 << shift) - 1));
  const int den = 1 << shift;
  return q + (twice > den || (twice == den && (q & 1)));
}

using Doubles4 = double __attribute__((vector_size(32)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));

// Round half to even, then limit to 0..255; not-a-number gives 0. Limiting to
// -1..256 first does not change the result and keeps the value small enough for
// the add-and-subtract rounding, which rounds half to even in the default mode.
[[gnu::always_inline]] inline void toBytes(const Doubles4& value, std::uint8_t* out) {
  const Doubles4 low = {-1.0, -1.0, -1.0, -1.0}, high = {256.0, 256.0, 256.0, 256.0};
  const Doubles4 zero = {0.0, 0.0, 0.0, 0.0}, top = {255.0, 255.0, 255.0, 255.0};
  const Doubles4 round = {0x1.8p52, 0x1.8p52, 0x1.8p52, 0x1.8p52};
  Doubles4 x = value >= low ? value : low;  // also not-a-number
  x = x <= high ? x : high;
  x = (x + round) - round;
  x = x >= zero ? x : zero;
  x = x <= top ? x : top;
  const Ints4 i = __builtin_convertvector(x, Ints4);
  out[0] = static_cast<std::uint8_t>(i[0]);
  out[1] = static_cast<std::uint8_t>(i[1]);
  out[2] = static_cast<std::uint8_t>(i[2]);
  out[3] = static_cast<std::uint8_t>(i[3]);
}

// Colour bytes of one display group: 128 consecutive plane elements, four at a
// time with the same operations as one at a time.
__attribute__((target_clones("avx2", "default")))
void colourGroup(const double* __restrict y, const double* __restrict dr,
                 const double* __restrict db, double c, double l, double sat, double halfSat,
                 std::uint8_t* __restrict red, std::uint8_t* __restrict green,
                 std::uint8_t* __restrict blue) {
  const Doubles4 vc = {c, c, c, c}, vl = {l, l, l, l}, vs = {sat, sat, sat, sat};
  const Doubles4 vh = {halfSat, halfSat, halfSat, halfSat};
  const Doubles4 v200 = {200.0, 200.0, 200.0, 200.0};
  for (int m = 0; m < kComputedRows; m += 4) {
    Doubles4 yy, rr, bb;
    std::memcpy(&yy, y + m, sizeof yy);
    std::memcpy(&rr, dr + m, sizeof rr);
    std::memcpy(&bb, db + m, sizeof bb);
    toBytes(vc * (yy + rr * vs / v200) + vl, red + m);
    toBytes(vc * (yy - (rr + bb) * vh / v200) + vl, green + m);
    toBytes(vc * (yy + bb * vs / v200) + vl, blue + m);
  }
}

}  // namespace

std::uint8_t colourByte(double value) {
  if (std::isnan(value)) return 0;
  const double q = std::nearbyint(value);
  if (q <= 0.0) return 0;
  if (q >= 255.0) return 255;
  return static_cast<std::uint8_t>(q);
}

std::uint8_t noiseBlend(std::uint8_t old, std::uint8_t v, NoiseStrength strength) {
  return static_cast<std::uint8_t>(divideHalfEven(strength.keep * old + v, strength.divisor));
}

void decodeColour(const std::array<SubLinePlanes, kSubLines>& planes, const ReceiverSettings& settings,
                  DisplayBuffer& display) {
  const double c = settings.contrast;
  const double l = settings.brightness;
  const double sat = settings.saturation;
  const double halfSat = sat * 0.5;
  const bool blend = settings.noiseFilter;
  const NoiseStrength strength = settings.noiseStrength;
  const int divisor = strength.divisor;
  const bool powerOfTwo = divisor > 0 && (divisor & (divisor - 1)) == 0;
  const int shift = powerOfTwo ? __builtin_ctz(static_cast<unsigned>(divisor)) : 0;
  auto mix = [&](std::uint8_t old, std::uint8_t v) {
    const int num = strength.keep * old + v;
    return static_cast<std::uint8_t>(powerOfTwo ? shiftHalfEven(num, shift)
                                                : divideHalfEven(num, divisor));
  };
  std::uint8_t red[kComputedRows], green[kComputedRows], blue[kComputedRows];
  for (int s = 0; s < kSubLines; ++s) {
    const SubLinePlanes& pl = planes[s];
    for (int k = 0; k < kHistoryLines; ++k) {
      // Group k: slots 1..127 of line k, then slot 0 of line k + 1.
      const int e = kPlaneSlots * k + 1;
      colourGroup(pl.discriminator.data() + e, pl.red.data() + e, pl.blue.data() + e, c, l, sat,
                  halfSat, red, green, blue);
      const int column = kDisplayWidth - 1 - 3 * k - s;
      std::uint8_t* px = display.row(1) + 3 * column;
      for (int m = 0; m < kComputedRows; ++m, px += 3 * kDisplayRowBytes) {
        if (blend) {
          px[0] = mix(px[0], blue[m]);
          px[1] = mix(px[1], green[m]);
          px[2] = mix(px[2], red[m]);
        } else {
          px[0] = blue[m];
          px[1] = green[m];
          px[2] = red[m];
        }
      }
    }
  }
}

void horizontalFilter(DisplayBuffer& display) {
  // In place from right to left: the right neighbour is already smoothed.
  for (int r = 1; r <= kLastComputedRow; r += 3) {
    std::uint8_t* row = display.row(r);
    for (int at = 3 * (kDisplayWidth - 2) + 2; at >= 3; --at) {
      row[at] = static_cast<std::uint8_t>(shiftHalfEven(2 * row[at] + row[at + 3] + row[at - 3], 2));
    }
  }
}

void verticalStep(DisplayBuffer& display, bool interpolate) {
  for (int r = 1; r <= kLastComputedRow; r += 3) {
    const std::uint8_t* a = display.row(r);
    const std::uint8_t* b = display.row(r + 3);
    std::uint8_t* first = display.row(r + 1);
    std::uint8_t* second = display.row(r + 2);
    if (interpolate) {
      // A third never falls on a half: rounding is (x + 1) / 3.
      for (int i = 0; i < kDisplayRowBytes; ++i) {
        first[i] = static_cast<std::uint8_t>((2u * a[i] + b[i] + 1u) / 3u);
        second[i] = static_cast<std::uint8_t>((a[i] + 2u * b[i] + 1u) / 3u);
      }
    } else {
      std::memcpy(first, a, kDisplayRowBytes);
      std::memcpy(second, a, kDisplayRowBytes);
    }
  }
}

void renderPicture(const std::array<SubLinePlanes, kSubLines>& planes, const ReceiverSettings& settings,
                   DisplayBuffer& display) {
  decodeColour(planes, settings, display);
  if (settings.horizontalFilter) horizontalFilter(display);
  verticalStep(display, settings.verticalInterpolation);
}

}  // namespace kal
