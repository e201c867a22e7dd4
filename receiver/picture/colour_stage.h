// The colour passes straight from the demodulator's planes into a stage of the
// 128 computed rows (what decodeColour then blends or copies into the display):
// a portable kernel and an AVX2 one, which give the same bytes.
#pragma once

#include <cstdint>

#include "receiver/demod/demodulator.h"

namespace kal {

struct ColourSettings {
  double contrast, brightness, saturation;
};

// `stage` holds kComputedRows rows of kDisplayRowBytes; with `carryGroups` the
// bytes of groups 1..46 are left as they were.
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
