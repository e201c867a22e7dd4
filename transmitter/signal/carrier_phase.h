// The modulator's phase recurrence for a run of sample pairs at one frequency:
//   phi = single(phi + F * 2pi / 19200), then phi = single(phi - 2pi) if phi > 2pi,
// with 2pi the single-precision value and the arithmetic in double. The result
// is exactly that recurrence; it is computed in 64-bit fixed point (the
// single-precision phase always fits) and then checked step by step.
#pragma once

#include <cstdint>

#include "formats/picture_signal.h"

namespace kal {

// One step of the recurrence as the signal defines it: the phase advanced in
// double, rounded to float, wrapped once past 2pi (phi - 2pi is exact in float).
inline float directStep(float phi, double step) {
  phi = static_cast<float>(double(phi) + step);
  if (phi > kTwoPiFloat) phi = static_cast<float>(double(phi) - double(kTwoPiFloat));
  return phi;
}

// The fixed-point form. Unit 2^-56 rad: every phase the recurrence meets is a
// float of at least 2^-21 (or 0), hence a multiple of 2^-44, and every step
// F * 2pi / 19200 with F >= 192 is a double of at least 2^-4, hence a
// multiple of 2^-56; both are exact integers here, and a phase below 8 rad
// stays below 2^59.
namespace phase_fix {

inline constexpr int kBits = 56;
inline constexpr std::int64_t kTwoPi = static_cast<std::int64_t>(double(kTwoPiFloat) * 0x1p56);

inline double stepOf(float frequency) { return double(frequency) * double(kTwoPiFloat) / 19200.0; }

// Converts `phi` and `step` to fixed point; false if either does not fit
// exactly (then the direct recurrence must be used).
bool toFix(float phi, double step, std::int64_t& phiFix, std::int64_t& stepFix);

// One step: add, round to the 24 significant bits of a float (nearest, halves
// up), wrap. Ties and the rare case where rounding first to double and then
// to float differs from rounding once are not modelled: callers check the
// result against the direct recurrence.
//
// The sum never reaches 8 rad, so it wraps exactly when it rounds above 2pi,
// that is when it is at least 2pi plus half the float spacing of [4, 8).
// 2pi is a multiple of that spacing, so it can be taken off before rounding,
// which keeps the wrap test off the chain of dependent operations.
inline constexpr std::int64_t kWrapFrom = kTwoPi + (std::int64_t{1} << 34);

// The phase after a step whose exact sum is x.
inline std::int64_t roundSum(std::int64_t x) {
  const int lead = __builtin_clzll(static_cast<std::uint64_t>(x));
  const std::uint64_t half = (std::uint64_t{1} << 39) >> lead;         // half the float spacing at x
  const std::uint64_t mask = ~((std::uint64_t{1} << 40) >> lead) + 1;  // -(spacing)
  const std::int64_t y = x - (x >= kWrapFrom ? kTwoPi : 0);
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(y) + half) & mask);
}

inline std::int64_t step(std::int64_t p, std::int64_t stepFix) { return roundSum(p + stepFix); }

inline double toRadians(std::int64_t p) { return static_cast<double>(p) * 0x1p-56; }  // exact

// toRadians as a float, for a p that is one (a phase, or a phase less a
// post-wrap phase): p converts exactly, and so does its product with 2^-56.
inline float toFloatRadians(std::int64_t p) { return static_cast<float>(p) * 0x1p-56f; }

}  // namespace phase_fix

// Advances `phi` by `count` steps of carrier frequency `frequency` (Hz over
// 1.25, i.e. F = 30k + v) and stores the phase after every step in
// phases[0..count-1]. Returns the last phase.
float advancePhase(float phi, float frequency, int count, double* phases);

// The same recurrence in plain floating point, one step after the other.
float advancePhaseDirect(float phi, float frequency, int count, double* phases);

}  // namespace kal
