// Colour decoding and the picture filters: the nine planes of one processed
// buffer become pixels of the display buffer. Order per buffer: colour passes
// (with the noise filter blend), horizontal filter, vertical step.
#pragma once

#include <array>
#include <cstdint>

#include "receiver/settings.h"
#include "receiver/demod/demodulator.h"
#include "receiver/picture/display_buffer.h"

namespace kal {

// One colour byte: round half to even, clamp to 0..255, not-a-number gives 0.
std::uint8_t colourByte(double value);

// The noise filter blend (keep * old + v) / divisor, rounded half to even.
std::uint8_t noiseBlend(std::uint8_t old, std::uint8_t v, NoiseStrength strength);

// Display groups 1..46 (lines 1..46) of a buffer show what groups 49..94 of the
// buffer before showed, 48 groups (144 pixels) further left, when their plane
// elements repeat (see Demodulator::tookOverOlderHalf) and the colour settings
// are the same.
inline constexpr int kCarriedFirstGroup = 1;
inline constexpr int kCarriedLastGroup = 46;

// The three colour passes (sub-lines 1, 2, 3) with the noise filter. With
// `carryGroups` the computed rows of groups 1..46 are moved over from where the
// last colour passes put them (which must then be untouched since: no noise
// filter then or now, no horizontal filter then) instead of being computed again.
void decodeColour(const std::array<SubLinePlanes, kSubLines>& planes, const ReceiverSettings& settings,
                  DisplayBuffer& display, bool carryGroups = false);

// The same from the demodulator's last planes, using how they are laid out
// (Demodulator::planes): the same bytes, with far less to read and compute.
void decodeColour(const Demodulator& demodulator, const ReceiverSettings& settings, DisplayBuffer& display,
                  bool carryGroups = false);

// Smooths every computed row in place from pixel 286 down to 1.
void horizontalFilter(DisplayBuffer& display);

// Fills the two rows above every computed row: copies, or interpolates towards
// the next computed row.
void verticalStep(DisplayBuffer& display, bool interpolate);

// Everything after the demodulator: colour passes, then the filters the
// settings switch on, then the vertical step.
void renderPicture(const std::array<SubLinePlanes, kSubLines>& planes, const ReceiverSettings& settings,
                   DisplayBuffer& display, bool carryGroups = false);
void renderPicture(const Demodulator& demodulator, const ReceiverSettings& settings, DisplayBuffer& display,
                   bool carryGroups = false);

}  // namespace kal
