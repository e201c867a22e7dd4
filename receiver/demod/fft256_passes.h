// The batch transform as four passes of radix-4 units, written once over a
// lane type: each unit reads four points, does the two radix-2 stages that join
// them (the butterflies of fft256, the same float additions and the same
// rotations formed in double), and stores the four results, or those wanted.
// Included only by the files that build a kernel from it, each with its own
// lane type.
//
// A lane type L gives: kWidth transforms per vector, F the vector of floats,
// load, store, add, sub, rotate(re, im, cosSin) which sets re and im to
// re c - im s and re s + im c, each formed in double and rounded once to float,
// rotateStore, which stores the rotated values instead, negated(v), and
// turnIsExchange(re, im), true when the rotation by a quarter turn (the float
// cosine of pi/2, about 6e-17, and the sine 1) gives in every lane the parts
// exchanged, the new real part negated (see fft256_quarter_turn.h).
// kTwiddleCopies says how the lane type reads a twiddle: cosSin points to the
// cosine that many times, then the sine as often (1: FftPassTables::twiddles,
// else wideTwiddles).
#pragma once

#include <cstdint>

#include "receiver/demod/fft256_kernels.h"

namespace kal::fft256_passes {

// Where a unit's turns are quarter turns: the second twiddle of the first
// stage of a block's first unit, and the second stage's of the unit halfway
// through a block.
enum class Turns { kLeading, kHalfway, kOther };

// The rotation by a quarter turn, its parts exchanged where that gives the same
// floats; and the same storing the result.
template <class L>
[[gnu::always_inline]] inline void quarterTurn(typename L::F& re, typename L::F& im, const double* cosSin) {
  if (L::turnIsExchange(re, im)) {
    const typename L::F turned = L::negated(im);
    im = re;
    re = turned;
  } else {
    L::rotate(re, im, cosSin);
  }
}

template <class L>
[[gnu::always_inline]] inline void quarterTurnStore(float* pr, float* pi, typename L::F re, typename L::F im,
                                                    const double* cosSin) {
  if (L::turnIsExchange(re, im)) {
    L::store(pr, L::negated(im));
    L::store(pi, re);
  } else {
    L::rotateStore(pr, pi, re, im, cosSin);
  }
}

// The second half of a unit from the differences of its first stage:
// those rotated, then their sum and difference (outputs 2 and 3).
template <class L, Turns kTurns>
[[gnu::always_inline]] inline void differences(typename L::F d0r, typename L::F d0i, typename L::F d1r,
                                               typename L::F d1i, float* __restrict re, float* __restrict im,
                                               int step, const double* w, unsigned wanted) {
  using F = typename L::F;
  constexpr bool kLeading = kTurns == Turns::kLeading;
  if (!kLeading) L::rotate(d0r, d0i, w);
  if (kLeading) {
    quarterTurn<L>(d1r, d1i, w + 2 * L::kTwiddleCopies);
  } else {
    L::rotate(d1r, d1i, w + 2 * L::kTwiddleCopies);
  }
  if (wanted & 0x4) {
    L::store(re + 2 * step, L::add(d1r, d0r));
    L::store(im + 2 * step, L::add(d1i, d0i));
  }
  if (wanted & 0x8) {
    const F y3r = L::sub(d0r, d1r), y3i = L::sub(d0i, d1i);
    if (kLeading) {
      L::store(re + 3 * step, y3r);
      L::store(im + 3 * step, y3i);
    } else if (kTurns == Turns::kHalfway) {
      quarterTurnStore<L>(re + 3 * step, im + 3 * step, y3r, y3i, w + 4 * L::kTwiddleCopies);
    } else {
      L::rotateStore(re + 3 * step, im + 3 * step, y3r, y3i, w + 4 * L::kTwiddleCopies);
    }
  }
}

// Lane types whose rotations cost less on narrower vectors name those as Half
// (with half(v, i), the i-th half of v): past its first stage, the second half
// of a unit (all but the leading units) then goes half a vector at a time.
template <class L>
concept HasHalf = requires { typename L::Half; };

// The unit whose first point is `first`, points `quarter` apart. Its first
// stage (points quarter * 2 apart) turns by w[0..1] and w[2..3], its second
// stage by w[4..5]. A leading unit's turns by w[0..1] and w[4..5] are the
// twiddle 1 and skipped, like the batch forms skip every butterfly with the
// twiddle 1. Only the outputs in `wanted` are formed and stored.
template <class L, Turns kTurns>
[[gnu::always_inline]] inline void unit(float* __restrict real, float* __restrict imag, int first, int quarter,
                                        const double* w, unsigned wanted) {
  using F = typename L::F;
  constexpr bool kLeading = kTurns == Turns::kLeading;
  // (Loop-invariant tests: with the outputs wanted known when compiled they fold away.)
  const int step = quarter * kFftBatch;
  const bool wantSums = wanted & 0x3, wantDifferences = wanted & 0xC;
  for (int h = 0; h < kFftBatch; h += L::kWidth) {
    float* re = real + first * kFftBatch + h;
    float* im = imag + first * kFftBatch + h;
    const F x0r = L::load(re), x1r = L::load(re + step), x2r = L::load(re + 2 * step), x3r = L::load(re + 3 * step);
    const F x0i = L::load(im), x1i = L::load(im + step), x2i = L::load(im + 2 * step), x3i = L::load(im + 3 * step);
    // First stage: points 0 and 2, points 1 and 3; second stage: points 0 and
    // 1 (from the sums), points 2 and 3 (from the rotated differences).
    if (wantDifferences) {
      const F d0r = L::sub(x0r, x2r), d0i = L::sub(x0i, x2i), d1r = L::sub(x1r, x3r), d1i = L::sub(x1i, x3i);
      if constexpr (HasHalf<L> && !kLeading) {
        using H = typename L::Half;
        for (int i = 0; i < L::kWidth / H::kWidth; ++i) {
          fft256_passes::differences<H, kTurns>(L::half(d0r, i), L::half(d0i, i), L::half(d1r, i), L::half(d1i, i),
                                                re + i * H::kWidth, im + i * H::kWidth, step, w, wanted);
        }
      } else {
        fft256_passes::differences<L, kTurns>(d0r, d0i, d1r, d1i, re, im, step, w, wanted);
      }
    }
    if (wantSums) {
      const F s0r = L::add(x2r, x0r), s0i = L::add(x2i, x0i);
      const F s1r = L::add(x3r, x1r), s1i = L::add(x3i, x1i);
      if (wanted & 0x1) {
        L::store(re, L::add(s1r, s0r));
        L::store(im, L::add(s1i, s0i));
      }
      if (wanted & 0x2) {
        const F y1r = L::sub(s0r, s1r), y1i = L::sub(s0i, s1i);
        if (kLeading) {
          L::store(re + step, y1r);
          L::store(im + step, y1i);
        } else if (kTurns == Turns::kHalfway) {
          quarterTurnStore<L>(re + step, im + step, y1r, y1i, w + 4 * L::kTwiddleCopies);
        } else {
          L::rotateStore(re + step, im + step, y1r, y1i, w + 4 * L::kTwiddleCopies);
        }
      }
    }
  }
}

// One whole pass.
template <class L>
inline void pass(float* __restrict real, float* __restrict imag, int quarter, const double* w) {
  for (int block = 0; block < kFftSize; block += 4 * quarter) {
    unit<L, Turns::kLeading>(real, imag, block, quarter, w, kFftAllOutputs);
    for (int a = 1; a < quarter; ++a) {
      const double* wa = w + kFftTwiddlesPerUnit * L::kTwiddleCopies * a;
      if (2 * a == quarter) {
        unit<L, Turns::kHalfway>(real, imag, block + a, quarter, wa, kFftAllOutputs);
      } else {
        unit<L, Turns::kOther>(real, imag, block + a, quarter, wa, kFftAllOutputs);
      }
    }
  }
}

// The units of a group, the outputs wanted known when compiled where a
// group of the carrier bins has them (no tests left in the units), else not.
template <class L, Turns kTurns, unsigned kWanted>
inline void groupWith(float* __restrict real, float* __restrict imag, int quarter, const double* w,
                      const FftUnitGroup& g) {
  for (int i = 0; i < g.count; ++i) {
    unit<L, kTurns>(real, imag, g.firsts[i], quarter, w + kFftTwiddlesPerUnit * L::kTwiddleCopies * g.offsets[i],
                    kWanted ? kWanted : g.wanted);
  }
}

template <class L, Turns kTurns>
inline void group(float* __restrict real, float* __restrict imag, int quarter, const double* w,
                  const FftUnitGroup& g) {
  switch (g.wanted) {
    case 0x1: return groupWith<L, kTurns, 0x1>(real, imag, quarter, w, g);
    case 0x4: return groupWith<L, kTurns, 0x4>(real, imag, quarter, w, g);
    case 0x5: return groupWith<L, kTurns, 0x5>(real, imag, quarter, w, g);
    case 0x9: return groupWith<L, kTurns, 0x9>(real, imag, quarter, w, g);
    case 0xD: return groupWith<L, kTurns, 0xD>(real, imag, quarter, w, g);
    default: return groupWith<L, kTurns, 0>(real, imag, quarter, w, g);
  }
}

// The whole transform, or with `carriersOnly` only the outputs the carrier
// bins depend on (in the passes where some are not needed).
template <class L>
inline void run(float* __restrict real, float* __restrict imag, const FftPassTables& t, bool carriersOnly) {
  for (int p = 0; p < kFftPasses; ++p) {
    const int quarter = kFftFirstQuarter >> (2 * p);
    static_assert(L::kTwiddleCopies == 1 || L::kTwiddleCopies == kFftWideTwiddleCopies);
    const double* twiddles = L::kTwiddleCopies == 1 ? t.twiddles : t.wideTwiddles;
    const double* w = twiddles + kFftTwiddlesPerUnit * L::kTwiddleCopies * t.passStart[p];
    if (!carriersOnly || p < t.firstPrunedPass) {
      pass<L>(real, imag, quarter, w);
      continue;
    }
    for (int i = 0; i < t.carrierGroupCount[p]; ++i) {
      const FftUnitGroup& g = t.carrierGroups[p][i];
      if (g.turns == 0) {
        group<L, Turns::kLeading>(real, imag, quarter, w, g);
      } else if (g.turns == 1) {
        group<L, Turns::kHalfway>(real, imag, quarter, w, g);
      } else {
        group<L, Turns::kOther>(real, imag, quarter, w, g);
      }
    }
  }
}

}  // namespace kal::fft256_passes
