// The colour passes straight from the demodulator's planes into a stage of the
// 128 computed rows (what decodeColour then blends or copies into the display):
// a portable kernel and an AVX2 one, which give the same bytes.
#pragma once

#include <cstdint>

#include "formats/picture_signal.h"
#include "receiver/demod/demodulator.h"

namespace kal {

struct ColourSettings {
  double contrast, brightness, saturation;
};

// Computed rows 9..80 carry the colour passes (slot groups of four rows);
// every other computed row is the brightness alone.
inline constexpr int kActiveFirstRow = kFirstSlot - 1;                            // 9
inline constexpr int kActiveLastRow = kBluePlaneLastSlot - 1;                     // 80
inline constexpr int kActiveGroups = (kActiveLastRow - kActiveFirstRow + 1) / 4;  // 18

// The byte of every channel where the planes hold zeros: the brightness alone.
std::uint8_t plainColourByte(const ColourSettings& settings);

// Computed rows 9..80 into `stage` (its rows 0..71, of kDisplayRowBytes);
// with `carryGroups` the bytes of display groups 1..46 are left as they were.
void demodulatedColourStage(const Demodulator& demodulator, const ColourSettings& settings, bool carryGroups,
                            std::uint8_t* stage);

// What the kernels read of the demodulator: its discriminator planes and the
// tune correction (so that the AVX2 file calls none of its inline functions).
struct ColourStagePlanes {
  const double* discriminator[kSubLines];
  double tune;
};

void demodulatedColourStagePlain(const ColourStagePlanes& planes, const ColourSettings& settings, bool carryGroups,
                                 std::uint8_t* stage);
#if defined(__x86_64__)
void demodulatedColourStageAvx2(const ColourStagePlanes& planes, const ColourSettings& settings, bool carryGroups,
                                std::uint8_t* stage);
#endif

}  // namespace kal
