// The phase recurrence of carrier_phase.h made a whole turn at a time.
//
// After a wrap the phase x is a multiple of 2^-21 rad (the float spacing of
// [4, 8), where every wrap starts, and 2pi is one too). Every spacing the turn
// that follows meets is at most 2^-21, so adding x commutes with each rounding:
// the turn from x is x plus a fixed list of offsets, the same for every x that
// makes the same choices on the way (which power of two each sum falls below,
// and whether it wraps). Those x form an interval, and a line at one frequency
// meets only a handful of them (two to six). So a turn is made step by step
// once per interval, with the interval it holds for, and after that by adding
// x to its offsets: one comparison per turn instead of a rounding per step.
//
// Ties and double roundings are modelled as in phase_fix::step, that is not
// at all: callers check every phase against the direct recurrence.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "transmitter/signal/carrier_phase.h"

namespace kal::phase_turns {

inline constexpr int kMaxTurnSteps = 128;  // 2pi / step + 2 for the smallest step, 2^-4
inline constexpr int kMaxTurnKinds = 8;
inline constexpr std::int64_t kWrapGrid = std::int64_t{1} << (phase_fix::kBits - 21);  // 2^-21 rad

// One kind of turn: the greatest post-wrap phase x it holds for, from the one
// it was made from (a line's kinds are made in order of x, so the least is
// LineTurns::lo), the phases after each of its steps less x (as floats: they
// are exact), and the change of x over the turn.
struct Turn {
  std::int64_t hi = 0, change = 0;
  int steps = 0;
  alignas(32) float offsets[kMaxTurnSteps + 8];  // room for a whole block past the longest
};

// A run: while the sums stay in one binade [2^e, 2^(e+1)) and below the wrap,
// and the phase is on that binade's float spacing g, every step adds the same
// nearest(step / g) * g. Gives the number of such steps from phase p (at least
// the one it starts with), or 0 if p is not on the spacing or the first step
// wraps. `binade` is 2^e of the first sum.
__attribute__((always_inline)) inline std::int64_t runFrom(std::int64_t p, std::int64_t stepFix, std::int64_t binade,
                                                           std::int64_t& add, std::int64_t& end) {
  const std::int64_t sum = p + stepFix;
  const std::int64_t spacing = binade >> 23;
  if (sum >= phase_fix::kWrapFrom || (p & (spacing - 1)) != 0) return 0;  // p >= 0, spacing a power of two
  add = (stepFix + spacing / 2) & -spacing;
  end = std::min(2 * binade, phase_fix::kWrapFrom);  // every sum stays below
  return (end - sum + add - 1) / add;
}

// Steps of 0.35 rad and more (the luma carriers') seldom stay in a binade
// for long: runs are not tried for them.
inline constexpr std::int64_t kRunsBelow = static_cast<std::int64_t>(0.35 * 0x1p56);

inline std::int64_t binadeOf(std::int64_t v) {
  return std::int64_t{1} << (63 - __builtin_clzll(static_cast<std::uint64_t>(v)));
}

// The sum x + c of a step, c its part less x, in binade [b, 2b), rounds to
// x + nearest(c) on the binade's float spacing, x being on every spacing up to
// that of [4, 8). A greater x' whose sum lies in a binade above, where c rounds
// the same, gets the same phase less x': the step's bound is the top of the
// last binade in a row, from b's on, where c rounds as in b's.
inline std::int64_t onSpacingOf(std::int64_t c, std::int64_t binade) {
  return (c + (binade >> 24)) & -(binade >> 23);  // phase_fix::roundSum's halves up
}
// c rounds alike on a coarser spacing exactly when its rounding r there is a
// multiple of that spacing (r's distance from c is at most half the finer
// one), so the binades alike are those whose spacing divides r: up to that
// of r's lowest set bit, 2^23 times which is the top, at most 8 rad.
inline std::int64_t binadesAlike(std::int64_t c, std::int64_t binade) {
  const auto rounded = static_cast<std::uint64_t>(onSpacingOf(c, binade));
  return std::int64_t{1} << (__builtin_ctzll(rounded | kWrapGrid) + 24);  // kWrapGrid: [4, 8)'s spacing
}

// The passes of makeTurn's loop (a step, or a run of steps) as it made a
// turn: where each began and the bound on x after it. The turn from a greater
// x' makes the same steps in every pass whose bound hi holds x' (binades
// where each rounds alike, so the same offsets), and can start again from the
// first whose bound it breaks.
struct TurnTrace {
  int start[kMaxTurnSteps];        // the step each pass began at
  std::int64_t c[kMaxTurnSteps];   // the phase less x before it
  std::int64_t hi[kMaxTurnSteps];  // the bound on x after it
};

// makeTurn from pass `from` of `trace` on: the passes before it and the
// offsets they wrote into `turn` are taken as they are (they must hold x).
template <bool Runs>
__attribute__((always_inline)) inline bool makeTurnFrom(std::int64_t x, std::int64_t stepFix, Turn& turn,
                                                        TurnTrace& trace, int from) {
  std::int64_t hi = from > 0 ? trace.hi[from - 1] : std::numeric_limits<std::int64_t>::max();
  // The phase itself is carried from step to step (the chain every step
  // waits on); the phase less x, which the bounds and offsets use, is taken
  // off it beside the chain.
  std::int64_t phase = x + (from > 0 ? trace.c[from] : 0);
  int pass = from;
  for (int j = from > 0 ? trace.start[from] : 0; j < kMaxTurnSteps; ++pass) {
    const std::int64_t c = phase - x;
    trace.start[pass] = j;
    trace.c[pass] = c;
    const std::int64_t sum = phase + stepFix;
    const std::int64_t sumLessX = c + stepFix;
    const std::int64_t binade = binadeOf(sum);  // a greater x' gives a sum no lower
    if (Runs && 2 * binade - sum > 4 * stepFix) {
      std::int64_t add = 0, end = 0;
      const std::int64_t steps = runFrom(phase, stepFix, binade, add, end);
      if (steps > 1 && j + steps <= kMaxTurnSteps) {
        // The sums before the last stay below `end`; the last may also reach
        // the binades above that round it alike, short of the wrap.
        const std::int64_t last = sumLessX + (steps - 1) * add;
        const std::int64_t top = end == 2 * binade ? std::min(binadesAlike(last, binade), phase_fix::kWrapFrom) : end;
        hi = std::min({hi, top - 1 - last, end - 1 - (last - add)});
        // c + k * add, four at a time: every value is exact as a float (a
        // multiple of the spacing below 8 rad), and so is 4 * add (add has at
        // most 24 bits), so each four is the four before plus 4 * add, exactly.
        using Doubles = double __attribute__((vector_size(32)));
        using Floats = float __attribute__((vector_size(16)));
        const double base = phase_fix::toRadians(c), each = phase_fix::toRadians(add);
        const Doubles first = {base + each, base + 2 * each, base + 3 * each, base + 4 * each};  // exact
        Floats out = __builtin_convertvector(first, Floats);
        const float four = phase_fix::toFloatRadians(4 * add);
        for (int k = 0; k < steps; k += 4) {  // up to three past the run: kMaxTurnSteps + 8 have room
          std::memcpy(turn.offsets + j + k, &out, sizeof out);
          out += four;
        }
        phase += steps * add;
        j += static_cast<int>(steps);
        trace.hi[pass] = hi;
        continue;
      }
    }
    // The sum stays in binades where it rounds alike, and on its side of the wrap.
    const bool wraps = sum >= phase_fix::kWrapFrom;
    const std::int64_t alike = binadesAlike(sumLessX, binade);
    hi = std::min(hi, (wraps ? alike : std::min(alike, phase_fix::kWrapFrom)) - 1 - sumLessX);
    phase = onSpacingOf(wraps ? sum - phase_fix::kTwoPi : sum, binade);  // phase_fix::roundSum
    const std::int64_t after = phase - x;
    turn.offsets[j++] = phase_fix::toFloatRadians(after);
    trace.hi[pass] = hi;
    if (wraps) {
      turn.hi = hi;
      turn.change = after;
      turn.steps = j;
      return true;
    }
  }
  return false;
}

// Makes the turn from the post-wrap phase x; false if it does not wrap within
// kMaxTurnSteps. Steps that stay in one binade for long go as a run.
inline bool makeTurn(std::int64_t x, std::int64_t stepFix, Turn& turn) {
  TurnTrace trace;
  return stepFix < kRunsBelow ? makeTurnFrom<true>(x, stepFix, turn, trace, 0)
                              : makeTurnFrom<false>(x, stepFix, turn, trace, 0);
}

// The turns of one line: every post-wrap phase from the least, 2^-21, to the
// greatest, 2^-21 * nearest(step / 2^-21), falls in one of them. They are made
// in order of x, so kind k holds for x from lo[k] up to lo[k + 1].
struct LineTurns {
  int kinds = 0, blocks = 0;
  std::int64_t lo[kMaxTurnKinds];
  std::int64_t change[kMaxTurnKinds];
  int steps[kMaxTurnKinds];
  Turn turns[kMaxTurnKinds];
};

// Makes every turn kind of the line; false if there are more than kMaxTurnKinds.
// Each turn after the first starts again from the first pass of the one
// before whose bound the new x breaks. Runs is whether runs are tried.
template <bool Runs>
__attribute__((always_inline)) inline bool makeLineTurnsOf(std::int64_t stepFix, LineTurns& line) {
  const std::int64_t greatest = (stepFix + kWrapGrid / 2) & ~(kWrapGrid - 1);
  line.kinds = 0;
  Turn spare;
  TurnTrace trace;
  int from = 0;
  for (std::int64_t x = kWrapGrid; x <= greatest;) {
    const int k = line.kinds;
    Turn& turn = k < kMaxTurnKinds ? line.turns[k] : spare;
    // The turn before (the last kind's, which it joined or made) holds the offsets of the passes kept.
    if (from > 0) std::copy_n(line.turns[k - 1].offsets, trace.start[from], turn.offsets);
    if (!makeTurnFrom<Runs>(x, stepFix, turn, trace, from)) return false;
    const std::int64_t next = (turn.hi / kWrapGrid + 1) * kWrapGrid;
    from = 0;
    while (trace.hi[from] >= next) ++from;  // the last pass's bound is turn.hi < next
    // Neighbouring intervals often make the same turn: one kind for both.
    if (k > 0) {
      Turn& before = line.turns[k - 1];
      if (turn.steps == before.steps && turn.change == before.change &&
          std::memcmp(turn.offsets, before.offsets, sizeof(float) * turn.steps) == 0) {  // exact values
        before.hi = turn.hi;
        x = next;
        continue;
      }
    }
    // writeTurns carries the kind and step count in a change's low bits.
    if (k == kMaxTurnKinds || turn.change % kWrapGrid != 0) return false;
    line.lo[k] = x;
    line.change[k] = turn.change;
    line.steps[k] = turn.steps;
    ++line.kinds;
    x = next;
  }
  // Turns are written in whole blocks of eight, as many as the longest needs.
  int longest = 0;
  for (int k = 0; k < line.kinds; ++k) longest = std::max(longest, line.turns[k].steps);
  line.blocks = std::max(2, (longest + 7) / 8);  // two at least: see makePhases
  // (Any finite value will do past a turn's end: the next turn overwrites it.
  // The last offset repeated, rather than zeros, keeps this a short loop.)
  for (int k = 0; k < line.kinds; ++k) {
    Turn& turn = line.turns[k];
    using Lanes = float __attribute__((vector_size(32)));
    const float last = turn.offsets[turn.steps - 1];
    const Lanes fill = {last, last, last, last, last, last, last, last};
    for (int j = turn.steps; j < 8 * line.blocks; j += 8) std::memcpy(turn.offsets + j, &fill, sizeof fill);
  }
  for (int k = line.kinds; k < kMaxTurnKinds; ++k) line.lo[k] = std::numeric_limits<std::int64_t>::max();
  return line.kinds > 0;
}

__attribute__((always_inline)) inline bool makeLineTurns(std::int64_t stepFix, LineTurns& line) {
  return stepFix < kRunsBelow ? makeLineTurnsOf<true>(stepFix, line) : makeLineTurnsOf<false>(stepFix, line);
}

// The turns of a line from post-wrap phase x on, phases[n..count-1] (and up
// to a turn more). Kinds is line.kinds: the count of kinds at or below x takes
// Kinds - 1 comparisons, no branches (the kinds follow each other with little
// order). A wrong turn (x outside every kind, or a rounding the fixed-point
// step does not model) gives wrong phases, which the callers' check finds;
// the kind is always one made, so nothing is read or written out of place.
template <int Kinds, int Blocks>
__attribute__((always_inline)) inline void writeTurns(const LineTurns& line, std::int64_t x, int n, int count,
                                                      float* phases) {
  using Lanes = float __attribute__((vector_size(32)));
  const int blocks = Blocks > 0 ? Blocks : line.blocks;
  // The next x is the chain every turn waits on: it is picked from the
  // changes held in registers by the comparisons (the kinds are in order of
  // x, so the last kind whose lo is at or below x is x's), not loaded by
  // the kind. A change is a multiple of the wrap grid, so its low bits carry
  // where the kind's turn lies in line.turns (in bytes) and its step count:
  // one pick gives all three (makeLineTurnsOf keeps only changes on the grid;
  // a pick is always one of `picked`, so the turn is always one made).
  constexpr int kTurnBits = 13;
  static_assert(sizeof(Turn) * kMaxTurnKinds <= (std::size_t{1} << kTurnBits) && kMaxTurnSteps < 256);
  constexpr std::int64_t kLow = (std::int64_t{1} << (8 + kTurnBits)) - 1;
  static_assert(kWrapGrid > kLow);
  std::int64_t lo[Kinds], picked[Kinds];
#pragma GCC unroll 8
  for (int k = 0; k < Kinds; ++k) {
    lo[k] = line.lo[k];
    picked[k] = line.change[k] | static_cast<std::int64_t>(k * sizeof(Turn)) << 8 | line.steps[k];
  }
  const char* const turns = reinterpret_cast<const char*>(line.turns);
  while (n < count) {
    std::int64_t pick = picked[0];
#pragma GCC unroll 8
    for (int k = 1; k < Kinds; ++k) pick = x >= lo[k] ? picked[k] : pick;
    const std::int64_t next = x + (pick & ~kLow);
    const Turn& turn = *reinterpret_cast<const Turn*>(turns + ((pick & kLow) >> 8));
    // x is below 1 rad and a multiple of 2^-21: exact as a float, and so is
    // every sum with an offset (it is the phase).
    const float xf = phase_fix::toFloatRadians(x);
    for (int j = 0; j < 8 * blocks; j += 8) {  // the same count every turn
      Lanes offsets, out;
      std::memcpy(&offsets, turn.offsets + j, sizeof offsets);
      out = offsets + xf;
      std::memcpy(phases + n + j, &out, sizeof out);
    }
    n += static_cast<int>(pick & 0xff);
    x = next;
  }
}

template <int Blocks>
__attribute__((always_inline)) inline void writeTurnsOfKinds(const LineTurns& line, std::int64_t x, int n, int count,
                                                             float* phases) {
  switch (line.kinds) {
    case 1: writeTurns<1, Blocks>(line, x, n, count, phases); break;
    case 2: writeTurns<2, Blocks>(line, x, n, count, phases); break;
    case 3: writeTurns<3, Blocks>(line, x, n, count, phases); break;
    case 4: writeTurns<4, Blocks>(line, x, n, count, phases); break;
    case 5: writeTurns<5, Blocks>(line, x, n, count, phases); break;
    case 6: writeTurns<6, Blocks>(line, x, n, count, phases); break;
    case 7: writeTurns<7, Blocks>(line, x, n, count, phases); break;
    default: writeTurns<kMaxTurnKinds, Blocks>(line, x, n, count, phases); break;
  }
}

// Fills phases[0..count-1] with the recurrence from phi at step `step` (one
// line). phases must have room for count + kMaxTurnSteps floats. Returns
// false if the fixed-point form does not apply; then phases holds nothing
// useful. The phases are not checked here. turnsOf(stepFix) gives the line's
// turns (makeLineTurns), or null where there are none.
template <typename TurnsOf>
__attribute__((always_inline)) inline bool makePhasesFrom(std::int64_t p, std::int64_t stepFix, int count,
                                                          float* phases, TurnsOf&& turnsOf);

template <typename TurnsOf>
__attribute__((always_inline)) inline bool makePhasesWith(float phi, double step, int count, float* phases,
                                                          TurnsOf&& turnsOf) {
  std::int64_t p = 0, stepFix = 0;
  if (!phase_fix::toFix(phi, step, p, stepFix)) return false;
  return makePhasesFrom(p, stepFix, count, phases, turnsOf);
}

// makePhasesWith from phi and the step in fixed point (phase_fix::toFix).
template <typename TurnsOf>
__attribute__((always_inline)) inline bool makePhasesFrom(std::int64_t p, std::int64_t stepFix, int count,
                                                          float* phases, TurnsOf&& turnsOf) {
  int n = 0;
  // Up to the first wrap: runs where they are long, else step by step.
  while (n < count) {
    const std::int64_t binade = binadeOf(p + stepFix);
    if (2 * binade - (p + stepFix) > 4 * stepFix) {
      std::int64_t add = 0, end = 0;
      const std::int64_t steps = std::min<std::int64_t>(runFrom(p, stepFix, binade, add, end), count - n);
      if (steps > 1) {
        for (int k = 0; k < steps; ++k) {
          p += add;
          phases[n++] = phase_fix::toFloatRadians(p);
        }
        continue;
      }
    }
    const std::int64_t next = phase_fix::step(p, stepFix);
    phases[n++] = phase_fix::toFloatRadians(next);
    const bool wrapped = next < p;
    p = next;
    if (wrapped) break;
  }
  if (n == count) return true;
  if (p % kWrapGrid != 0) return false;

  const LineTurns* line = turnsOf(stepFix);
  if (line == nullptr) return false;
  // The short turns of the luma carriers (two blocks of eight or fewer) get
  // their own loop with the blocks written out.
  if (line->blocks == 2) {
    writeTurnsOfKinds<2>(*line, p, n, count, phases);
  } else {
    writeTurnsOfKinds<0>(*line, p, n, count, phases);
  }
  return true;
}

// makePhasesWith, the line's turns made here.
__attribute__((always_inline)) inline bool makePhases(float phi, double step, int count, float* phases) {
  LineTurns line;
  return makePhasesWith(phi, step, count, phases,
                        [&line](std::int64_t stepFix) { return makeLineTurns(stepFix, line) ? &line : nullptr; });
}

}  // namespace kal::phase_turns
