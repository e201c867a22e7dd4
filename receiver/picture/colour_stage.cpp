// The colour passes' portable kernel, and the choice of kernel.
#include "receiver/picture/colour_stage.h"

#include "platform/cpu/vector_dispatch.h"
#include "receiver/picture/colour_stage_kernel.h"

namespace kal {
namespace {

// The portable byte type for run: each lane packs blue into bits 0..7, green into 8..15 and red
// into 16..23, leaving byte 3 zero, so the shifts rely on toBytes giving lane values within
// 0..255.
struct PlainBytes {
  static colour_bytes::Ints4 pixels(const colour_bytes::Doubles4& blue, const colour_bytes::Doubles4& green,
                                    const colour_bytes::Doubles4& red) {
    return colour_bytes::toBytes(blue) | (colour_bytes::toBytes(green) << 8) | (colour_bytes::toBytes(red) << 16);
  }
};

}  // namespace

std::uint8_t plainColourByte(const ColourSettings& settings) {
  const double c = settings.contrast, l = settings.brightness, sat = settings.saturation;
  const colour_bytes::Doubles4 vc = {c, c, c, c}, vl = {l, l, l, l}, vs = {sat, sat, sat, sat};
  const colour_bytes::Doubles4 v200 = {200.0, 200.0, 200.0, 200.0}, zero4 = {0.0, 0.0, 0.0, 0.0};
  // Same vector operations as the kernel's blue channel on planes of zeros, so the byte matches
  // bit for bit; 0 * saturation is kept because an infinite saturation makes it not-a-number. All
  // four lanes are equal, so lane 0 is taken.
  return static_cast<std::uint8_t>(colour_bytes::toBytes(vc * (zero4 + zero4 * vs / v200) + vl)[0]);
}

void demodulatedColourStagePlain(const ColourStagePlanes& planes, const ColourSettings& settings, bool carryGroups,
                                 std::uint8_t* stage) {
  colour_stage::run<PlainBytes>(planes, settings, carryGroups, stage);
}

void demodulatedColourStage(const Demodulator& demodulator, const ColourSettings& settings, bool carryGroups,
                            std::uint8_t* stage) {
  ColourStagePlanes planes{};
  for (int s = 0; s < kSubLines; ++s) planes.discriminator[s] = demodulator.discriminatorPlane(s).data();
  planes.tune = demodulator.colourPlaneTune();
#if KAL_X86_KERNELS
  // Chosen on every call; both kernels give the same bytes, so the choice changes only speed.
  if (vector_dispatch::useAvx2()) {
    demodulatedColourStageAvx2(planes, settings, carryGroups, stage);
    return;
  }
#endif
  demodulatedColourStagePlain(planes, settings, carryGroups, stage);
}

}  // namespace kal
