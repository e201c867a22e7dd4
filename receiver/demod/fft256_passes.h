// The batch transform as four passes of radix-4 units, written once over a
// lane type: each unit reads four points, does the two radix-2 stages that join
// them (the butterflies of fft256, the same float additions and the same
// rotations formed in double), and stores the four results. Included only by
// the files that build a kernel from it, each with its own lane type.
//
// A lane type L gives: kWidth transforms per vector, F the vector of floats,
// load, store, add, sub, rotate(re, im, cosSin) which sets re and im to
// re c - im s and re s + im c, each formed in double and rounded once to float,
// and rotateStore, which stores the rotated values instead.
#pragma once

#include "receiver/demod/fft256_kernels.h"

namespace kal::fft256_passes {

// The unit whose first point is `first`, points `quarter` apart. Its first
// stage (points quarter * 2 apart) turns by w[0..1] and w[2..3], its second
// stage by w[4..5]; with `kLeading` (first point of its block) the turns by
// w[0..1] and w[4..5] are the twiddle 1 and skipped, like the batch forms skip
// every butterfly with the twiddle 1.
template <class L, bool kLeading>
[[gnu::always_inline]] inline void unit(float* __restrict real, float* __restrict imag, int first, int quarter,
                                        const double* w) {
  using F = typename L::F;
  const int step = quarter * kFftBatch;
  for (int h = 0; h < kFftBatch; h += L::kWidth) {
    float* re = real + first * kFftBatch + h;
    float* im = imag + first * kFftBatch + h;
    const F x0r = L::load(re), x1r = L::load(re + step), x2r = L::load(re + 2 * step), x3r = L::load(re + 3 * step);
    const F x0i = L::load(im), x1i = L::load(im + step), x2i = L::load(im + 2 * step), x3i = L::load(im + 3 * step);
    // First stage: points 0 and 2, points 1 and 3.
    const F s0r = L::add(x2r, x0r), s0i = L::add(x2i, x0i);
    F d0r = L::sub(x0r, x2r), d0i = L::sub(x0i, x2i);
    if (!kLeading) L::rotate(d0r, d0i, w);
    const F s1r = L::add(x3r, x1r), s1i = L::add(x3i, x1i);
    F d1r = L::sub(x1r, x3r), d1i = L::sub(x1i, x3i);
    L::rotate(d1r, d1i, w + 2);
    // Second stage: points 0 and 1, points 2 and 3.
    const F y1r = L::sub(s0r, s1r), y1i = L::sub(s0i, s1i);
    const F y3r = L::sub(d0r, d1r), y3i = L::sub(d0i, d1i);
    L::store(re, L::add(s1r, s0r));
    L::store(im, L::add(s1i, s0i));
    L::store(re + 2 * step, L::add(d1r, d0r));
    L::store(im + 2 * step, L::add(d1i, d0i));
    if (kLeading) {
      L::store(re + step, y1r);
      L::store(im + step, y1i);
      L::store(re + 3 * step, y3r);
      L::store(im + 3 * step, y3i);
    } else {
      L::rotateStore(re + step, im + step, y1r, y1i, w + 4);
      L::rotateStore(re + 3 * step, im + 3 * step, y3r, y3i, w + 4);
    }
  }
}

// The whole transform, or with `carriersOnly` the last pass only on the units
// listed in the tables.
template <class L>
inline void run(float* __restrict real, float* __restrict imag, const FftPassTables& t, bool carriersOnly) {
  for (int pass = 0; pass < kFftPasses - 1; ++pass) {
    const int quarter = kFftFirstQuarter >> (2 * pass);
    const double* w = t.twiddles + kFftTwiddlesPerUnit * t.passStart[pass];
    for (int block = 0; block < kFftSize; block += 4 * quarter) {
      unit<L, true>(real, imag, block, quarter, w);
      for (int a = 1; a < quarter; ++a) unit<L, false>(real, imag, block + a, quarter, w + kFftTwiddlesPerUnit * a);
    }
  }
  // The last pass: units of four neighbouring points, all leading.
  const double* w = t.twiddles + kFftTwiddlesPerUnit * t.passStart[kFftPasses - 1];
  if (carriersOnly) {
    for (int i = 0; i < t.carrierUnitCount; ++i) unit<L, true>(real, imag, t.carrierUnits[i], 1, w);
  } else {
    for (int block = 0; block < kFftSize; block += 4) unit<L, true>(real, imag, block, 1, w);
  }
}

}  // namespace kal::fft256_passes
