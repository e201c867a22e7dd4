// Eight single-precision sines at once with AVX2 and FMA, for deciding a
// carrier's rounded contribution to a sample without the double-precision sine.
//
// A sample pair's sum is nearest(acc + 1200 * sin1(phi)) with acc a whole
// number, so it is acc + nearest(1200 * sin1(phi)) unless 1200 * sin1(phi) lies
// within a hair of a half. amplitudeSine8 gives 1200 * sin(phi) in single
// precision for every float phi in [0, 2pi] (all the recurrence makes) within
// kAmplitudeSineError of the double computation (every such float is checked
// in sine8_float_test.cpp); a value farther than kSafeFromHalf from a half
// therefore rounds as the double one does, and only the others need sin1.
// Only for functions compiled for AVX2 and FMA.
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>

#include "formats/picture_signal.h"

namespace kal::sine8 {

inline constexpr float kAmplitude = static_cast<float>(kCarrierAmplitude);

// Largest |amplitudeSine8(phi) - double(1200) * sin1(phi)| over the floats
// phi in [0, 2pi], rounded up; the check finds 1.8e-4 (1.5 units in the last
// place of 1200), near pi/2.
inline constexpr double kAmplitudeSineError = 1.0 / 4096;  // 2.4e-4
// |a - nearest(a)| at most this keeps a's rounding that of the double sum,
// with room for the rounding of acc + 1200 * sin1(phi) (below 2^-36). Exact
// in float (the spacing below 0.5 is 2^-25).
inline constexpr float kSafeFromHalf = 0.5f - 0x1p-12f - 0x1p-24f;
static_assert(0.5 - double(kSafeFromHalf) >= kAmplitudeSineError + 0x1p-30);

// pi in two floats, and 1200 sin r = r (1200 + r^2 Q(r^2)) on [-pi/2, pi/2]
// (the amplitude taken into a least-squares fit of sin on Chebyshev nodes,
// weighted for relative error; error 2e-8 before the float roundings).
inline constexpr float kPiHi = 3.14159274f;
inline constexpr float kPiLo = -8.74227766e-8f;
inline constexpr float kOneOverPi = 0.318309886f;
inline constexpr float Q1 = -0x1.8ffff6p+7f;  // -199.9999237
inline constexpr float Q2 = 0x1.3ffd78p+3f;   // 9.999691010
inline constexpr float Q3 = -0x1.e6db0ap-3f;  // -0.2377224714
inline constexpr float Q4 = 0x1.9a0adp-9f;    // 0.003128373995

// 1200 sin(x) for x in [0, 2pi]: x = j pi + r, sin x = (-1)^j sin r.
__attribute__((target("avx2,fma"))) inline __m256 amplitudeSine8(__m256 x) {
  const __m256 j =
      _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(kOneOverPi)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  __m256 r = _mm256_fnmadd_ps(j, _mm256_set1_ps(kPiHi), x);  // exact
  r = _mm256_fnmadd_ps(j, _mm256_set1_ps(kPiLo), r);
  const __m256 z = _mm256_mul_ps(r, r);
  __m256 q = _mm256_fmadd_ps(z, _mm256_set1_ps(Q4), _mm256_set1_ps(Q3));
  q = _mm256_fmadd_ps(z, q, _mm256_set1_ps(Q2));
  q = _mm256_fmadd_ps(z, q, _mm256_set1_ps(Q1));
  q = _mm256_fmadd_ps(z, q, _mm256_set1_ps(kAmplitude));
  const __m256 s = _mm256_mul_ps(r, q);
  // j is 0, 1 or 2 (x / pi is at most 2 and a bit): of their patterns
  // (0, 0x3f800000, 0x40000000) only 1's has bit 23, the lowest of the
  // exponent, set. Moved to the sign, it flips the result for odd j.
  const __m256i odd = _mm256_slli_epi32(_mm256_castps_si256(j), 8);
  return _mm256_xor_ps(s, _mm256_castsi256_ps(odd));
}

}  // namespace kal::sine8

#endif
