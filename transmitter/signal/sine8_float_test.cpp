#include "transmitter/signal/sine8_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "formats/picture_signal.h"
#include "platform/cpu/vector_dispatch.h"
#include "transmitter/signal/sine4_avx2.h"

namespace kal {
namespace {

#if KAL_X86_KERNELS

// The largest |amplitudeSine8(phi) - 1200 * sin1(phi)| over every float phi
// from `first` to `last` (bit patterns, both positive), and where it is.
__attribute__((target("avx2,fma"))) double largestError(std::uint32_t first, std::uint32_t last, float& where) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256d amplitude = _mm256_set1_pd(1200.0);
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
  __m256d worst = _mm256_setzero_pd();
  double largest = 0;
  for (std::uint64_t bits = first; bits <= last; bits += 8) {
    const __m256i pattern =
        _mm256_min_epu32(_mm256_add_epi32(_mm256_set1_epi32(int(bits)), lane), _mm256_set1_epi32(int(last)));
    const __m256 x = _mm256_castsi256_ps(pattern);
    const __m256 a = sine8::amplitudeSine8(x);
    const __m256d lowError =
        _mm256_and_pd(_mm256_sub_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(a)),
                                    _mm256_mul_pd(amplitude, sine4::sin4(_mm256_cvtps_pd(_mm256_castps256_ps128(x))))),
                      magnitude);
    const __m256d highError = _mm256_and_pd(
        _mm256_sub_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(a, 1)),
                      _mm256_mul_pd(amplitude, sine4::sin4(_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1))))),
        magnitude);
    const __m256d blockWorst = _mm256_max_pd(lowError, highError);
    if (_mm256_movemask_pd(_mm256_cmp_pd(blockWorst, worst, _CMP_GT_OQ)) != 0) {
      worst = _mm256_max_pd(worst, blockWorst);
      alignas(32) double e[8];
      alignas(32) float xs[8];
      _mm256_store_pd(e, lowError);
      _mm256_store_pd(e + 4, highError);
      _mm256_store_ps(xs, x);
      for (int k = 0; k < 8; ++k) {
        if (e[k] > largest) largest = e[k], where = xs[k];
      }
    }
  }
  return largest;
}

TEST(SingleSine, EveryPhaseIsWithinTheBoundTheSamplesRelyOn) {
  // Every float from 0 to 2pi: the bound is what makes the rounded samples
  // exact, so it is checked for all of them, not for a sample.
  if (!vector_dispatch::useAvx2()) GTEST_SKIP() << "no AVX2 and FMA here";
  std::uint32_t twoPi = 0;
  std::memcpy(&twoPi, &kTwoPiFloat, sizeof twoPi);
  float where = 0;
  const double largest = largestError(0, twoPi, where);
  EXPECT_LE(largest, sine8::kAmplitudeSineError) << "at " << where;
  EXPECT_GT(largest, sine8::kAmplitudeSineError / 4) << "the bound could be tighter";
}

#endif

}  // namespace
}  // namespace kal
