// Four double-precision sines at once with AVX2 and FMA, accurate to about
// an ulp, for phases in [0, 8): sin1 of sine_poly.h in four lanes, the same
// operations in the same order, so the results are bit for bit sin1's. Only
// for functions compiled for AVX2 and FMA (sin8, eight at once, only for
// functions compiled for AVX-512).
#pragma once

#include "transmitter/signal/sine_poly.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace kal::sine4 {

__attribute__((target("avx2,fma"))) inline __m256d sin4(__m256d x) {
  const __m256d j =
      _mm256_round_pd(_mm256_mul_pd(x, _mm256_set1_pd(kTwoOverPi)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  __m256d r = _mm256_fnmadd_pd(j, _mm256_set1_pd(kPiOver2Hi), x);
  r = _mm256_fnmadd_pd(j, _mm256_set1_pd(kPiOver2Lo), r);
  const __m256d z = _mm256_mul_pd(r, r);

  // sin r = r + r^3 (S1 + z (S2 + ... + z S6))
  __m256d ps = _mm256_fmadd_pd(z, _mm256_set1_pd(S6), _mm256_set1_pd(S5));
  ps = _mm256_fmadd_pd(z, ps, _mm256_set1_pd(S4));
  ps = _mm256_fmadd_pd(z, ps, _mm256_set1_pd(S3));
  ps = _mm256_fmadd_pd(z, ps, _mm256_set1_pd(S2));
  ps = _mm256_fmadd_pd(z, ps, _mm256_set1_pd(S1));
  const __m256d sinR = _mm256_fmadd_pd(_mm256_mul_pd(z, r), ps, r);

  // cos r = w + ((1 - w) - z/2) + z^2 (C1 + ... + z^5 C6), w = 1 - z/2
  __m256d pc = _mm256_fmadd_pd(z, _mm256_set1_pd(C6), _mm256_set1_pd(C5));
  pc = _mm256_fmadd_pd(z, pc, _mm256_set1_pd(C4));
  pc = _mm256_fmadd_pd(z, pc, _mm256_set1_pd(C3));
  pc = _mm256_fmadd_pd(z, pc, _mm256_set1_pd(C2));
  pc = _mm256_fmadd_pd(z, pc, _mm256_set1_pd(C1));
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d hz = _mm256_mul_pd(z, _mm256_set1_pd(0.5));
  const __m256d w = _mm256_sub_pd(one, hz);
  const __m256d tail = _mm256_fmadd_pd(_mm256_mul_pd(z, z), pc, _mm256_sub_pd(_mm256_sub_pd(one, w), hz));
  const __m256d cosR = _mm256_add_pd(w, tail);

  // Quadrant j mod 4: sin, cos, -sin, -cos.
  const __m256i q = _mm256_castpd_si256(_mm256_add_pd(j, _mm256_set1_pd(0x1p52)));
  const __m256i odd = _mm256_slli_epi64(q, 63);
  const __m256i sign = _mm256_slli_epi64(_mm256_srli_epi64(q, 1), 63);
  const __m256d pick = _mm256_blendv_pd(sinR, cosR, _mm256_castsi256_pd(odd));
  return _mm256_xor_pd(pick, _mm256_castsi256_pd(sign));
}

// The same eight at a time with AVX-512: the same operations in the same
// order, so the results are bit for bit those of sin4.
__attribute__((target("avx512f"))) inline __m512d sin8(__m512d x) {
  const __m512d j =
      _mm512_roundscale_pd(_mm512_mul_pd(x, _mm512_set1_pd(kTwoOverPi)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  __m512d r = _mm512_fnmadd_pd(j, _mm512_set1_pd(kPiOver2Hi), x);
  r = _mm512_fnmadd_pd(j, _mm512_set1_pd(kPiOver2Lo), r);
  const __m512d z = _mm512_mul_pd(r, r);

  __m512d ps = _mm512_fmadd_pd(z, _mm512_set1_pd(S6), _mm512_set1_pd(S5));
  ps = _mm512_fmadd_pd(z, ps, _mm512_set1_pd(S4));
  ps = _mm512_fmadd_pd(z, ps, _mm512_set1_pd(S3));
  ps = _mm512_fmadd_pd(z, ps, _mm512_set1_pd(S2));
  ps = _mm512_fmadd_pd(z, ps, _mm512_set1_pd(S1));
  const __m512d sinR = _mm512_fmadd_pd(_mm512_mul_pd(z, r), ps, r);

  __m512d pc = _mm512_fmadd_pd(z, _mm512_set1_pd(C6), _mm512_set1_pd(C5));
  pc = _mm512_fmadd_pd(z, pc, _mm512_set1_pd(C4));
  pc = _mm512_fmadd_pd(z, pc, _mm512_set1_pd(C3));
  pc = _mm512_fmadd_pd(z, pc, _mm512_set1_pd(C2));
  pc = _mm512_fmadd_pd(z, pc, _mm512_set1_pd(C1));
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d hz = _mm512_mul_pd(z, _mm512_set1_pd(0.5));
  const __m512d w = _mm512_sub_pd(one, hz);
  const __m512d tail = _mm512_fmadd_pd(_mm512_mul_pd(z, z), pc, _mm512_sub_pd(_mm512_sub_pd(one, w), hz));
  const __m512d cosR = _mm512_add_pd(w, tail);

  // Quadrant j mod 4: sin, cos, -sin, -cos.
  const __m512i q = _mm512_castpd_si512(_mm512_add_pd(j, _mm512_set1_pd(0x1p52)));
  const __mmask8 odd = _mm512_test_epi64_mask(q, _mm512_set1_epi64(1));
  const __m512i sign = _mm512_slli_epi64(_mm512_srli_epi64(q, 1), 63);
  const __m512d pick = _mm512_mask_blend_pd(odd, sinR, cosR);
  return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(pick), sign));
}

}  // namespace kal::sine4

#endif
