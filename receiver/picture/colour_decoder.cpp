#include "receiver/picture/colour_decoder.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "formats/byte_lanes.h"
#include "formats/picture_rows.h"
#include "receiver/picture/colour_bytes.h"
#include "receiver/picture/colour_stage.h"
#include "receiver/picture/flat_row.h"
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

using colour_bytes::Doubles4;
using colour_bytes::Ints4;
using colour_bytes::toBytes;
using Bits4 = std::uint64_t __attribute__((vector_size(32)));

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

// Blends a staged row into a display row with the noise filter.
KAL_CLONES_AVX2
void blendRow(std::uint8_t* row, const std::uint8_t* stage, int keep, int divisor) {
  if (divisor > 1 && divisor <= 256 && (divisor & (divisor - 1)) == 0 && keep >= 0 && keep < divisor) {
    // The same for a divisor 2^shift, on 16-bit lanes (keep * 255 + 255 <
    // 2^16), without branches: adding just under a half, plus one more when
    // the quotient is odd, makes exact halves go to even.
    using byte_lanes::Bytes32;
    using byte_lanes::Words16;
    static_assert(kDisplayRowBytes % 32 == 0);
    const int shift = __builtin_ctz(static_cast<unsigned>(divisor));
    const std::uint16_t k = static_cast<std::uint16_t>(keep);
    const std::uint16_t bias = static_cast<std::uint16_t>((1 << (shift - 1)) - 1);
    for (int i = 0; i < kDisplayRowBytes; i += 32) {
      Bytes32 old, fresh, out;
      std::memcpy(&old, row + i, sizeof old);
      std::memcpy(&fresh, stage + i, sizeof fresh);
      Words16 o[2], f[2], q[2];
      byte_lanes::widen(old, o[0], o[1]);
      byte_lanes::widen(fresh, f[0], f[1]);
      for (int h = 0; h < 2; ++h) {
        const Words16 num = k * o[h] + f[h];
        q[h] = (num + bias + ((num >> shift) & 1)) >> shift;
      }
      byte_lanes::narrow(q[0], q[1], out);
      std::memcpy(row + i, &out, sizeof out);
    }
    return;
  }
  for (int i = 0; i < kDisplayRowBytes; ++i) {
    row[i] = static_cast<std::uint8_t>(divideHalfEven(keep * row[i] + stage[i], divisor));
  }
}

// The row filters with this file's vector kernels, passing over what they
// would leave as it is (flat_row.h). The smoothing goes in the runs of
// thirty-two rows smoothRows takes side by side, each left when all its rows
// are flat.
constexpr int kSmoothRun = 32;
static_assert(kComputedRows % kSmoothRun == 0);

[[gnu::always_inline]] inline void smoothRun(DisplayBuffer& display, int m0) {
  bool flat = true;
  for (int m = m0; m < m0 + kSmoothRun && flat; ++m) flat = rowIsFlat(display.row(1 + 3 * m));
  if (!flat) smoothRows(display.row(1 + 3 * m0), kSmoothRun, 3 * kDisplayRowBytes, kDisplayWidth);
}

// Gaps first .. last - 1; a gap is left when the computed rows on both sides
// and the two rows between them all hold one value.
[[gnu::always_inline]] inline void fillGaps(DisplayBuffer& display, int first, int last, bool interpolate) {
  for (int g = first; g < last; ++g) {
    std::uint8_t* above = display.row(1 + 3 * g);
    const std::uint8_t v = above[0];
    if (rowHolds(above, v) && rowHolds(above + 3 * kDisplayRowBytes, v) && rowHolds(above + kDisplayRowBytes, v) &&
        rowHolds(above + 2 * kDisplayRowBytes, v)) {
      continue;
    }
    fillBetweenRows(above, 1, kDisplayRowBytes, interpolate);
  }
}

KAL_CLONES_AVX2
void smoothComputedRows(DisplayBuffer& display) {
  for (int m0 = 0; m0 < kComputedRows; m0 += kSmoothRun) smoothRun(display, m0);
}

KAL_CLONES_AVX2
void fillBetweenComputedRows(DisplayBuffer& display, bool interpolate) {
  fillGaps(display, 0, kComputedRows, interpolate);
}

// Both, a run of computed rows at a time: the gaps up to a run's last row are
// filled as soon as the run is smoothed, while its rows are near. (Each row
// between takes only the final values of the computed rows on its sides.)
KAL_CLONES_AVX2
void smoothAndFill(DisplayBuffer& display, bool smooth, bool interpolate) {
  for (int m0 = 0; m0 < kComputedRows; m0 += kSmoothRun) {
    if (smooth) smoothRun(display, m0);
    fillGaps(display, m0 == 0 ? 0 : m0 - 1, m0 + kSmoothRun - 1, interpolate);
  }
  fillGaps(display, kComputedRows - 1, kComputedRows, interpolate);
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
  const ColourSettings colour{static_cast<double>(settings.contrast), static_cast<double>(settings.brightness),
                              static_cast<double>(settings.saturation)};
  // The rows without colour from one staged row of the brightness alone.
  alignas(32) std::uint8_t plainRow[kDisplayRowBytes];
  std::memset(plainRow, plainColourByte(colour), kDisplayRowBytes);
  // A row that already holds the brightness alone keeps it when the blend
  // gives equal bytes back (as every noise strength with keep + 1 = divisor does).
  const std::uint8_t plain = plainRow[0];
  const bool plainStays = !settings.noiseFilter || noiseBlend(plain, plain, settings.noiseStrength) == plain;
  for (int m = 0; m < kComputedRows; ++m) {
    if (m >= kActiveFirstRow && m <= kActiveLastRow) continue;
    if (plainStays && rowHolds(display.row(1 + 3 * m), plain)) continue;
    putStagedRows(plainRow, m, 1, settings, display, carryGroups);
  }
  // The others staged together (in smaller blocks each line's colour terms
  // would be formed again for every block).
  std::unique_ptr<std::uint8_t[]> stage(new std::uint8_t[4 * kActiveGroups * kDisplayRowBytes]);
  demodulatedColourStage(demodulator, colour, carryGroups, stage.get());
  putStagedRows(stage.get(), kActiveFirstRow, 4 * kActiveGroups, settings, display, carryGroups);
}

void horizontalFilter(DisplayBuffer& display) { smoothComputedRows(display); }

void verticalStep(DisplayBuffer& display, bool interpolate) { fillBetweenComputedRows(display, interpolate); }

namespace {

// What follows the colour passes, whichever planes they read.
void filterAndFill(const ReceiverSettings& settings, DisplayBuffer& display) {
  smoothAndFill(display, settings.horizontalFilter, settings.verticalInterpolation);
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
