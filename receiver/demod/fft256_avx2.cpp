// The batch transform's AVX2 kernel: eight transforms per vector, each rotation
// on two halves of four doubles. This file alone is compiled for AVX2 and FMA
// and is only called when the processor has them; it uses nothing shared with
// other files that could carry those instructions elsewhere.
//
// A rotation's products of two floats are exact in double, so c re - s im
// formed as one fused multiply-subtract of the exact s im rounds exactly once,
// like the product, product, difference of the plain form.
#if defined(__x86_64__)

#include <immintrin.h>

#include "receiver/demod/fft256_kernels.h"
#include "receiver/demod/fft256_passes.h"
#include "receiver/demod/fft256_quarter_turn.h"

namespace kal {
namespace {

// Four floats from memory as four doubles. Widening a register's floats moves
// them between the register's halves, which the processor does one at a time;
// from memory the halves are loaded apart and the widening runs beside the
// arithmetic. Worth its store and reload only where the rotated values go
// straight to memory (rotations of the eight-lane form, in practice output 1
// of every unit): feeding further rotations, the wait for the reload costs
// more than it saves (measured on a Zen 3 core). (Written as the instruction
// itself: given the stored value, the compiler would widen the register.)
inline __m256d widened(const float* p) {
  __m256d d;
  asm("vcvtps2pd %1, %0" : "=x"(d) : "m"(*reinterpret_cast<const __m128*>(p)));
  return d;
}

// Four transforms per vector: each rotation converts straight to and from
// four doubles, with no moves between the halves of a register.
struct SseLanes {
  static constexpr int kWidth = 4;
  static constexpr int kTwiddleCopies = kFftWideTwiddleCopies;
  using F = __m128;
  static F load(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, F v) { _mm_storeu_ps(p, v); }
  static F add(F a, F b) { return _mm_add_ps(a, b); }
  static F sub(F a, F b) { return _mm_sub_ps(a, b); }
  static void rotate(F& re, F& im, const double* cosSin) {
    const __m256d c = _mm256_loadu_pd(cosSin), s = _mm256_loadu_pd(cosSin + kFftWideTwiddleCopies);
    const __m256d r = _mm256_cvtps_pd(re), i = _mm256_cvtps_pd(im);
    re = _mm256_cvtpd_ps(_mm256_fmsub_pd(c, r, _mm256_mul_pd(s, i)));
    im = _mm256_cvtpd_ps(_mm256_fmadd_pd(s, r, _mm256_mul_pd(c, i)));
  }
  static void rotateStore(float* pr, float* pi, F re, F im, const double* cosSin) {
    rotate(re, im, cosSin);
    store(pr, re);
    store(pi, im);
  }
  // See fft256_quarter_turn.h.
  static bool turnIsExchange(F re, F im) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 ratio = _mm_set1_ps(kQuarterTurnRatio);
    const __m128 x = _mm_and_ps(re, magnitude), y = _mm_and_ps(im, magnitude);
    const __m128 near =
        _mm_and_ps(_mm_cmplt_ps(x, _mm_mul_ps(y, ratio)), _mm_cmplt_ps(y, _mm_mul_ps(x, ratio)));
    return _mm_movemask_ps(near) == 0xF;
  }
  static F negated(F v) { return _mm_xor_ps(v, _mm_set1_ps(-0.0f)); }
};

struct Avx2Lanes {
  static constexpr int kWidth = 8;
  static constexpr int kTwiddleCopies = kFftWideTwiddleCopies;
  using F = __m256;
  using Half = SseLanes;
  static __m128 half(F v, int i) { return i == 0 ? _mm256_castps256_ps128(v) : _mm256_extractf128_ps(v, 1); }
  static F load(const float* p) { return _mm256_loadu_ps(p); }
  static void store(float* p, F v) { _mm256_storeu_ps(p, v); }
  static F add(F a, F b) { return _mm256_add_ps(a, b); }
  static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
  // The two halves of re and im as doubles, and the rotated halves as floats.
  struct Halves {
    __m256d reLo, reHi, imLo, imHi;
  };
  static Halves rotatedHalves(F re, F im, const double* cosSin) {
    const __m256d c = _mm256_loadu_pd(cosSin), s = _mm256_loadu_pd(cosSin + kFftWideTwiddleCopies);
    alignas(32) float staged[16];
    _mm256_store_ps(staged, re);
    _mm256_store_ps(staged + 8, im);
    const __m256d reLo = widened(staged), reHi = widened(staged + 4);
    const __m256d imLo = widened(staged + 8), imHi = widened(staged + 12);
    return {_mm256_fmsub_pd(c, reLo, _mm256_mul_pd(s, imLo)), _mm256_fmsub_pd(c, reHi, _mm256_mul_pd(s, imHi)),
            _mm256_fmadd_pd(s, reLo, _mm256_mul_pd(c, imLo)), _mm256_fmadd_pd(s, reHi, _mm256_mul_pd(c, imHi))};
  }
  static void rotate(F& re, F& im, const double* cosSin) {
    const Halves h = rotatedHalves(re, im, cosSin);
    re = _mm256_set_m128(_mm256_cvtpd_ps(h.reHi), _mm256_cvtpd_ps(h.reLo));
    im = _mm256_set_m128(_mm256_cvtpd_ps(h.imHi), _mm256_cvtpd_ps(h.imLo));
  }
  static void rotateStore(float* pr, float* pi, F re, F im, const double* cosSin) {
    const Halves h = rotatedHalves(re, im, cosSin);
    _mm_storeu_ps(pr, _mm256_cvtpd_ps(h.reLo));
    _mm_storeu_ps(pr + 4, _mm256_cvtpd_ps(h.reHi));
    _mm_storeu_ps(pi, _mm256_cvtpd_ps(h.imLo));
    _mm_storeu_ps(pi + 4, _mm256_cvtpd_ps(h.imHi));
  }
  // See fft256_quarter_turn.h.
  static bool turnIsExchange(F re, F im) {
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 ratio = _mm256_set1_ps(kQuarterTurnRatio);
    const __m256 x = _mm256_and_ps(re, magnitude), y = _mm256_and_ps(im, magnitude);
    const __m256 near = _mm256_and_ps(_mm256_cmp_ps(x, _mm256_mul_ps(y, ratio), _CMP_LT_OQ),
                                      _mm256_cmp_ps(y, _mm256_mul_ps(x, ratio), _CMP_LT_OQ));
    return _mm256_movemask_ps(near) == 0xFF;
  }
  static F negated(F v) { return _mm256_xor_ps(v, _mm256_set1_ps(-0.0f)); }
};

}  // namespace

void fft256PassesAvx2(float* real, float* imag, const FftPassTables& tables, bool carriersOnly) {
  fft256_passes::run<Avx2Lanes>(real, imag, tables, carriersOnly);
}

}  // namespace kal

#endif
