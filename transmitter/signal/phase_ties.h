// Whether a step of the phase recurrence can ever meet a tie: when it cannot,
// phase_fix::step is the recurrence itself for every step of a line but the
// first, and the phases need no check one by one.
//
// phase_fix::step rounds the exact sum p + S to a float, halves up. The
// recurrence rounds it to a double first and then to a float, halves to even.
// The two differ only where the double lands exactly half way between two
// floats: rounding to the double grid u is monotone and the float half-way
// points lie on it, so a sum below (above) a half-way point stays at or below
// (above) it, and a double that is not on one rounds as the exact sum does.
//
// Take a sum in the binade [2^E, 2^(E+1)), float spacing g = 2^(E-23), double
// spacing u = 2^(E-52). Every phase p whose sum lands there, other than the
// line's first, is a multiple of g / 2:
//  - a phase just after a wrap is a multiple of 2^-21, the float spacing of
//    [4, 8), hence of every g the sums meet (they stay below 8);
//  - any other phase is a rounded sum, at least float(S) >= 2^B with B the
//    binade of S. If E <= B + 1 then p >= 2^(E-1). If E >= B + 2 then
//    S < 2^(E-1) and p > 2^E - S > 2^(E-1). Either way p has a float
//    spacing of at least g / 2.
// p is then an even multiple of u, so the double sum is p + double_u(S), with
// double_u(S) the step rounded to a multiple of u (halves to even: the parity
// is that of S alone). It lies half way between two floats exactly when
// (p mod g) + double_u(S) = g / 2 modulo g, and p mod g is 0 or g / 2: that
// needs double_u(S) to be a multiple of g / 2. Checking that for each binade
// from B up to that of [4, 8) covers every sum a line makes.
//
// The wrap agrees as well: without a tie, the float sum exceeds 2pi exactly
// when the exact sum reaches 2pi plus half the spacing (step's test), and
// taking 2pi off is exact in both.
#pragma once

#include <cstdint>

#include "transmitter/signal/carrier_phase.h"

namespace kal::phase_ties {

// noTies below, binade by binade.
inline bool noTiesInAnyBinade(std::int64_t stepFix) {
  // Binade of S: 2^B <= S < 2^(B+1), B = 55 - clz - 56 in radians; in units of
  // 2^-56 the double spacing of binade E is 2^(E+4), half the float spacing
  // 2^(E+32).
  const int top = 63 - __builtin_clzll(static_cast<std::uint64_t>(stepFix));  // B + 56
  for (int e = top - 56; e <= 2; ++e) {
    const int uBits = e + 4;
    std::int64_t rounded = stepFix;
    if (uBits > 0) {
      const std::int64_t u = std::int64_t{1} << uBits;
      const std::int64_t below = stepFix & -u, rest = stepFix - below;
      rounded = below;
      if (rest > u / 2 || (rest == u / 2 && (below & u) != 0)) rounded += u;
    }
    if ((rounded & ((std::int64_t{1} << (e + 32)) - 1)) == 0) return false;
  }
  return true;
}

// True if no step of `stepFix` (a phase_fix step, 2^-4 <= S < 1) from a phase
// as described above meets a tie: phase_fix::step then gives the recurrence's
// phase exactly.
//
// Most steps are settled by twenty of their bits: double_u(S) is within u/2 =
// 2^(e+3) of S, so for it to be a multiple of 2^(e+32) the bits e+4..e+31 of
// S must be all zeros or all ones. Every binade checked has bits 6..25 among
// those (e <= 2, and e >= B >= -4 with S >= 2^-4); where they are mixed, no
// binade meets a tie.
inline bool noTies(std::int64_t stepFix) {
  constexpr std::uint64_t kTwenty = (std::uint64_t{1} << 20) - 1;
  const std::uint64_t bits = (static_cast<std::uint64_t>(stepFix) >> 6) & kTwenty;
  return (bits != 0 && bits != kTwenty) || noTiesInAnyBinade(stepFix);
}

}  // namespace kal::phase_ties
