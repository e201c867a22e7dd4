#include "receiver/picture/colour_decoder.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "formats/picture_rows.h"
#include "platform/cpu/vector_dispatch.h"

namespace kal {
namespace {

// num / den rounded to the nearest integer, ties to even (num >= 0, den > 0).
inline int divideHalfEven(int num, int den) {
  const int q = num / den;
  const int twice = 2 * (num % den);
  if (twice > den || (twice == den && (q & 1))) return q + 1;
  return q;
}

// Computed rows are done kBlock at a time: their bytes are gathered in a small
// row-major stage and then stored (or blended) into the display rows whole.
constexpr int kBlock = 16;
static_assert(kComputedRows % kBlock == 0);

using Doubles4 = double __attribute__((vector_size(32)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));
using Bits4 = std::uint64_t __attribute__((vector_size(32)));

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

// Colour values of kBlock consecutive plane elements, four at a time with the
// same operations as one at a time.
[[gnu::always_inline]] inline void colourGroup(const double* __restrict y, const double* __restrict dr,
                                               const double* __restrict db, double c, double l, double sat,
                                               double halfSat, std::int32_t* __restrict red,
                                               std::int32_t* __restrict green, std::int32_t* __restrict blue) {
  const Doubles4 vc = {c, c, c, c}, vl = {l, l, l, l}, vs = {sat, sat, sat, sat};
  const Doubles4 vh = {halfSat, halfSat, halfSat, halfSat};
  const Doubles4 v200 = {200.0, 200.0, 200.0, 200.0};
  const Doubles4 zero4 = {0.0, 0.0, 0.0, 0.0};
  // Where all three planes hold zeros (either sign) every result is the
  // brightness alone; such blocks are common (slots without carriers).
  const Ints4 plain = toBytes(vc * (zero4 + zero4 * vs / v200) + vl);
  for (int m = 0; m < kBlock; m += 4) {
    Doubles4 yy, rr, bb;
    std::memcpy(&yy, y + m, sizeof yy);
    std::memcpy(&rr, dr + m, sizeof rr);
    std::memcpy(&bb, db + m, sizeof bb);
    Bits4 bits, bitsR, bitsB;
    std::memcpy(&bits, &yy, sizeof bits);
    std::memcpy(&bitsR, &rr, sizeof bits);
    std::memcpy(&bitsB, &bb, sizeof bits);
    bits = (bits | bitsR | bitsB) << 1;  // drops the sign bits
    if ((bits[0] | bits[1] | bits[2] | bits[3]) == 0) {
      std::memcpy(red + m, &plain, sizeof plain);
      std::memcpy(green + m, &plain, sizeof plain);
      std::memcpy(blue + m, &plain, sizeof plain);
      continue;
    }
    const Ints4 r = toBytes(vc * (yy + rr * vs / v200) + vl);
    const Ints4 g = toBytes(vc * (yy - (rr + bb) * vh / v200) + vl);
    const Ints4 b = toBytes(vc * (yy + bb * vs / v200) + vl);
    std::memcpy(red + m, &r, sizeof r);
    std::memcpy(green + m, &g, sizeof g);
    std::memcpy(blue + m, &b, sizeof b);
  }
}

// The bytes of computed rows 1 + 3m, m = m0 .. m0 + kBlock - 1, into the stage:
// display group k, sub-line s, at column 287 - 3k - s, from plane element
// 128k + m + 1 (slots 1..127 of line k, then slot 0 of line k + 1).
KAL_CLONES_AVX2
void colourStage(const std::array<SubLinePlanes, kSubLines>& planes, int m0, double c, double l, double sat,
                 double halfSat, bool carryGroups, std::uint8_t (*stage)[kDisplayRowBytes]) {
  alignas(32) std::int32_t red[kBlock], green[kBlock], blue[kBlock];
  for (int s = 0; s < kSubLines; ++s) {
    const SubLinePlanes& pl = planes[s];
    for (int k = 0; k < kHistoryLines; ++k) {
      if (carryGroups && k == kCarriedFirstGroup) k = kCarriedLastGroup + 1;
      const int e = kPlaneSlots * k + m0 + 1;
      colourGroup(pl.discriminator.data() + e, pl.red.data() + e, pl.blue.data() + e, c, l, sat, halfSat, red, green,
                  blue);
      const int at = 3 * (kDisplayWidth - 1 - 3 * k - s);
      for (int i = 0; i < kBlock; ++i) {
        stage[i][at] = static_cast<std::uint8_t>(blue[i]);
        stage[i][at + 1] = static_cast<std::uint8_t>(green[i]);
        stage[i][at + 2] = static_cast<std::uint8_t>(red[i]);
      }
    }
  }
}

// The colour passes from the demodulator's planes, knowing how they are laid
// out (Demodulator::planes), without spreading out its colour-difference
// planes: computed rows 9..80 (slots 10..81) of groups 1..95
// take the luma from the discriminator plane and the colour differences from
// its slots 46..58 less the tune correction, with the very operations of
// colourGroup on the same values; every other byte is the brightness alone,
// as colourGroup gives it for planes of zeros. All 128 rows go to `stage`.
constexpr int kActiveFirstRow = kFirstSlot - 1;                            // 9
constexpr int kActiveLastRow = kBluePlaneLastSlot - 1;                     // 80
constexpr int kActiveGroups = (kActiveLastRow - kActiveFirstRow + 1) / 4;  // 18
static_assert(kActiveGroups * 4 == kActiveLastRow - kActiveFirstRow + 1);
static_assert(kSpreadColourSlots <= 16 && kColourSpread == 4);

using UnalignedDoubles4 = double __attribute__((vector_size(32), aligned(8), may_alias));

// Four doubles at any double's address, read whole. Clang keeps the vector's
// own alignment through the type above (its sanitizer calls the access
// misaligned): there, a plain copy.
[[gnu::always_inline]] inline void loadDoubles4(Doubles4& v, const double* p) {
#if defined(__clang__)
  std::memcpy(&v, p, sizeof v);
#else
  v = *reinterpret_cast<const UnalignedDoubles4*>(p);
#endif
}

KAL_CLONES_AVX2
void demodulatedColourStage(const Demodulator& demodulator, double c, double l, double sat, double halfSat,
                            bool carryGroups, std::uint8_t* stage) {
  const double tune = demodulator.colourPlaneTune();
  const Doubles4 vc = {c, c, c, c}, vl = {l, l, l, l}, vs = {sat, sat, sat, sat};
  const Doubles4 vh = {halfSat, halfSat, halfSat, halfSat};
  const Doubles4 v200 = {200.0, 200.0, 200.0, 200.0};
  const Doubles4 zero4 = {0.0, 0.0, 0.0, 0.0};
  const Doubles4 vt = {tune, tune, tune, tune};
  const std::uint8_t plain = static_cast<std::uint8_t>(toBytes(vc * (zero4 + zero4 * vs / v200) + vl)[0]);
  for (int m = 0; m < kComputedRows; ++m) {
    if (m < kActiveFirstRow || m > kActiveLastRow) std::memset(stage + m * kDisplayRowBytes, plain, kDisplayRowBytes);
  }
  // Pixels left to right (group k, sub-line s at pixel 287 - 3k - s): each
  // pixel's three bytes go out as one 4-byte store whose last byte the next
  // pixel overwrites. Group 0 (the last pixels) holds line 0, never written.
  for (int k = kHistoryLines - 1; k >= 1; --k) {
    if (carryGroups && k == kCarriedLastGroup) k = kCarriedFirstGroup - 1;
    if (k == 0) break;
    for (int s = kSubLines - 1; s >= 0; --s) {
      std::uint8_t* out = stage + kActiveFirstRow * kDisplayRowBytes + 3 * (kDisplayWidth - 1 - 3 * k - s);
      const double* disc = demodulator.discriminatorPlane(s).data() + kPlaneSlots * k;
      // The colour-difference plane values of this line, and their terms.
      const double blue = disc[kBlueFirstSlot] - tune;
      const Doubles4 vb = {blue, blue, blue, blue};
      alignas(32) double redTerm[16], greenTerm[16];
      for (int j = 0; j < 16; j += 4) {
        Doubles4 red;
        loadDoubles4(red, disc + kRedFirstSlot + j);
        red -= vt;
        const Doubles4 r = red * vs / v200, g = (red + vb) * vh / v200;
        std::memcpy(redTerm + j, &r, sizeof r);
        std::memcpy(greenTerm + j, &g, sizeof g);
      }
      // Slots 62..81: red plane 0, blue plane as above.
      const double zeroRedTerm = 0.0 * sat / 200.0;
      const double blueOnlyGreenTerm = (0.0 + blue) * halfSat / 200.0;
      const Doubles4 blueTerm = vb * vs / v200;
      for (int g = 0; g < kActiveGroups; ++g) {
        Doubles4 y;
        loadDoubles4(y, disc + kFirstSlot + 4 * g);
        const double rt = g < kSpreadColourSlots ? redTerm[g] : zeroRedTerm;
        const double gt = g < kSpreadColourSlots ? greenTerm[g] : blueOnlyGreenTerm;
        const Doubles4 vrt = {rt, rt, rt, rt}, vgt = {gt, gt, gt, gt};
        const Ints4 r = toBytes(vc * (y + vrt) + vl);
        const Ints4 gr = toBytes(vc * (y - vgt) + vl);
        const Ints4 b = toBytes(vc * (y + blueTerm) + vl);
        const Ints4 bgr = b | (gr << 8) | (r << 16);
        for (int i = 0; i < 4; ++i) {
          const std::uint32_t bytes = static_cast<std::uint32_t>(bgr[i]);
          std::memcpy(out + (4 * g + i) * kDisplayRowBytes, &bytes, sizeof bytes);
        }
      }
    }
  }
  for (int s = 0; s < kSubLines; ++s) {
    std::uint8_t* out = stage + kActiveFirstRow * kDisplayRowBytes + 3 * (kDisplayWidth - 1 - s);
    for (int i = 0; i <= kActiveLastRow - kActiveFirstRow; ++i) {
      out[i * kDisplayRowBytes] = out[i * kDisplayRowBytes + 1] = out[i * kDisplayRowBytes + 2] = plain;
    }
  }
}

// Blends a staged row into a display row with the noise filter.
KAL_CLONES_AVX2
void blendRow(std::uint8_t* row, const std::uint8_t* stage, int keep, int divisor) {
  if (divisor > 1 && divisor <= 256 && (divisor & (divisor - 1)) == 0 && keep >= 0 && keep < divisor) {
    // The same for a divisor 2^shift, on sixteen lanes of 16 bits (keep * 255 +
    // 255 < 2^16), without branches: adding just under a half, plus one more
    // when the quotient is odd, makes exact halves go to even.
    using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
    using Words16 = std::uint16_t __attribute__((vector_size(32)));
    static_assert(kDisplayRowBytes % 16 == 0);
    const int shift = __builtin_ctz(static_cast<unsigned>(divisor));
    const std::uint16_t k = static_cast<std::uint16_t>(keep);
    const std::uint16_t bias = static_cast<std::uint16_t>((1 << (shift - 1)) - 1);
    for (int i = 0; i < kDisplayRowBytes; i += 16) {
      Bytes16 old, fresh;
      std::memcpy(&old, row + i, sizeof old);
      std::memcpy(&fresh, stage + i, sizeof fresh);
      const Words16 num = k * __builtin_convertvector(old, Words16) + __builtin_convertvector(fresh, Words16);
      const Words16 q = (num + bias + ((num >> shift) & 1)) >> shift;
      const Bytes16 out = __builtin_convertvector(q, Bytes16);
      std::memcpy(row + i, &out, sizeof out);
    }
    return;
  }
  for (int i = 0; i < kDisplayRowBytes; ++i) {
    row[i] = static_cast<std::uint8_t>(divideHalfEven(keep * row[i] + stage[i], divisor));
  }
}

// The row filters with this file's vector kernels.
KAL_CLONES_AVX2
void smoothComputedRows(DisplayBuffer& display) {
  smoothRows(display.row(1), kComputedRows, 3 * kDisplayRowBytes, kDisplayWidth);
}

KAL_CLONES_AVX2
void fillBetweenComputedRows(DisplayBuffer& display, bool interpolate) {
  fillBetweenRows(display.row(1), kComputedRows, kDisplayRowBytes, interpolate);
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

namespace {

// Group k covers pixels 285 - 3k .. 287 - 3k. Carried: groups 1..46 from where
// groups 49..94 were, moved before anything overwrites them; the stage then
// holds the other groups only: pixels 0 .. 146 and 285 .. 287.
constexpr int kCarriedFrom = 3 * (kDisplayWidth - 3 - 3 * (kCarriedLastGroup + 48));
constexpr int kCarriedTo = 3 * (kDisplayWidth - 3 - 3 * kCarriedLastGroup);
constexpr int kCarriedBytes = 3 * 3 * (kCarriedLastGroup - kCarriedFirstGroup + 1);
constexpr int kRightStart = 3 * (kDisplayWidth - 3);

void moveCarriedGroups(DisplayBuffer& display) {
  for (int m = 0; m < kComputedRows; ++m) {
    std::uint8_t* row = display.row(1 + 3 * m);
    std::memmove(row + kCarriedTo, row + kCarriedFrom, kCarriedBytes);
  }
}

// Staged rows m0 .. m0 + count - 1 into the computed rows: blended with the
// noise filter, or copied (without the carried groups).
void putStagedRows(const std::uint8_t* stage, int m0, int count, const ReceiverSettings& settings,
                   DisplayBuffer& display, bool carryGroups) {
  for (int i = 0; i < count; ++i) {
    std::uint8_t* row = display.row(1 + 3 * (m0 + i));
    const std::uint8_t* staged = stage + i * kDisplayRowBytes;
    if (settings.noiseFilter) {
      blendRow(row, staged, settings.noiseStrength.keep, settings.noiseStrength.divisor);
    } else if (carryGroups) {
      std::memcpy(row, staged, kCarriedTo);
      std::memcpy(row + kRightStart, staged + kRightStart, kDisplayRowBytes - kRightStart);
    } else {
      std::memcpy(row, staged, kDisplayRowBytes);
    }
  }
}

}  // namespace

void decodeColour(const std::array<SubLinePlanes, kSubLines>& planes, const ReceiverSettings& settings,
                  DisplayBuffer& display, bool carryGroups) {
  carryGroups = carryGroups && !settings.noiseFilter;
  const double c = settings.contrast;
  const double l = settings.brightness;
  const double sat = settings.saturation;
  const double halfSat = sat * 0.5;
  if (carryGroups) moveCarriedGroups(display);
  alignas(32) std::uint8_t stage[kBlock][kDisplayRowBytes];
  for (int m0 = 0; m0 < kComputedRows; m0 += kBlock) {
    colourStage(planes, m0, c, l, sat, halfSat, carryGroups, stage);
    putStagedRows(stage[0], m0, kBlock, settings, display, carryGroups);
  }
}

void decodeColour(const Demodulator& demodulator, const ReceiverSettings& settings, DisplayBuffer& display,
                  bool carryGroups) {
  carryGroups = carryGroups && !settings.noiseFilter;
  if (carryGroups) moveCarriedGroups(display);
  std::unique_ptr<std::uint8_t[]> stage(new std::uint8_t[kComputedRows * kDisplayRowBytes]);
  demodulatedColourStage(demodulator, settings.contrast, settings.brightness, settings.saturation,
                         settings.saturation * 0.5, carryGroups, stage.get());
  putStagedRows(stage.get(), 0, kComputedRows, settings, display, carryGroups);
}

void horizontalFilter(DisplayBuffer& display) { smoothComputedRows(display); }

void verticalStep(DisplayBuffer& display, bool interpolate) { fillBetweenComputedRows(display, interpolate); }

namespace {

// What follows the colour passes, whichever planes they read.
void filterAndFill(const ReceiverSettings& settings, DisplayBuffer& display) {
  if (settings.horizontalFilter) horizontalFilter(display);
  verticalStep(display, settings.verticalInterpolation);
}

}  // namespace

void renderPicture(const std::array<SubLinePlanes, kSubLines>& planes, const ReceiverSettings& settings,
                   DisplayBuffer& display, bool carryGroups) {
  decodeColour(planes, settings, display, carryGroups);
  filterAndFill(settings, display);
}

void renderPicture(const Demodulator& demodulator, const ReceiverSettings& settings, DisplayBuffer& display,
                   bool carryGroups) {
  decodeColour(demodulator, settings, display, carryGroups);
  filterAndFill(settings, display);
}

}  // namespace kal
