// The colour passes from the demodulator's planes, written once over a byte
// type B: B::pixels(blue, green, red) gives the four pixels of four values of
// each channel as colour bytes (colour_bytes::toBytes) in bytes 0, 1, 2 of each
// lane, byte 3 zero.
// Included only by the files that build a kernel from it.
#pragma once

#include <cstring>

#include "receiver/picture/colour_bytes.h"
#include "receiver/picture/colour_decoder.h"
#include "receiver/picture/colour_stage.h"
#include "receiver/picture/display_buffer.h"

namespace kal::colour_stage {

using colour_bytes::Doubles4;
using colour_bytes::Ints4;

// The colour passes from the demodulator's planes, knowing how they are laid
// out (Demodulator::planes), without spreading out its colour-difference
// planes: computed rows 9..80 (slots 10..81) of groups 1..95
// take the luma from the discriminator plane and the colour differences from
// its slots 46..58 less the tune correction, with the very operations of
// colourGroup on the same values; every other byte is the brightness alone,
// as colourGroup gives it for planes of zeros. `stage` receives rows 9..80.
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

template <class B>
[[gnu::always_inline]] inline void run(const ColourStagePlanes& planes, const ColourSettings& settings,
                                       bool carryGroups, std::uint8_t* stage) {
  const double c = settings.contrast, l = settings.brightness, sat = settings.saturation, halfSat = sat * 0.5;
  const double tune = planes.tune;
  const Doubles4 vc = {c, c, c, c}, vl = {l, l, l, l}, vs = {sat, sat, sat, sat};
  const Doubles4 vh = {halfSat, halfSat, halfSat, halfSat};
  const Doubles4 v200 = {200.0, 200.0, 200.0, 200.0};
  const Doubles4 vt = {tune, tune, tune, tune};
  const std::uint8_t plain = plainColourByte(settings);
  // Pixels left to right (group k, sub-line s at pixel 287 - 3k - s): each
  // pixel's three bytes go out as one 4-byte store whose last byte the next
  // pixel overwrites. Group 0 (the last pixels) holds line 0, never written.
  for (int k = kHistoryLines - 1; k >= 1; --k) {
    if (carryGroups && k == kCarriedLastGroup) k = kCarriedFirstGroup - 1;
    if (k == 0) break;
    for (int s = kSubLines - 1; s >= 0; --s) {
      std::uint8_t* out = stage + 3 * (kDisplayWidth - 1 - 3 * k - s);
      const double* disc = planes.discriminator[s] + kPlaneSlots * k;
      // The lines are read downwards, which the processor does not foresee:
      // ask for the slots of this sub-line two lines on.
      if (k >= 3) {
        for (int slot = kFirstSlot; slot <= kBluePlaneLastSlot; slot += 8) __builtin_prefetch(disc - 2 * kPlaneSlots + slot);
      }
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
        const Ints4 bgr = B::pixels(vc * (y + blueTerm) + vl, vc * (y - vgt) + vl, vc * (y + vrt) + vl);
        for (int i = 0; i < 4; ++i) {
          const std::uint32_t bytes = static_cast<std::uint32_t>(bgr[i]);
          std::memcpy(out + (4 * g + i) * kDisplayRowBytes, &bytes, sizeof bytes);
        }
      }
    }
  }
  for (int s = 0; s < kSubLines; ++s) {
    std::uint8_t* out = stage + 3 * (kDisplayWidth - 1 - s);
    for (int i = 0; i < 4 * kActiveGroups; ++i) {
      out[i * kDisplayRowBytes] = out[i * kDisplayRowBytes + 1] = out[i * kDisplayRowBytes + 2] = plain;
    }
  }
}


}  // namespace kal::colour_stage
