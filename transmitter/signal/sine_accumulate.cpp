/*
 * Adds one carrier's amplitude-scaled sines into running sums that hold whole numbers, rounding
 * each sum to the nearest integer after the add. accumulateSine chooses at run time: the AVX2 and
 * FMA kernel when vector_dispatch reports support, otherwise a scalar loop over sin1. sin4 is sin1
 * in four lanes, so both paths give the same sums. accumulateSineLibm does the same work with
 * std::sin.
 */
#include "transmitter/signal/sine_accumulate.h"

#include <cmath>

#include "platform/cpu/vector_dispatch.h"
#include "transmitter/signal/sine4_avx2.h"
#include "transmitter/signal/sine_poly.h"

namespace kal {

void accumulateSineLibm(const double* phase, double* acc, std::size_t count, double amplitude) {
  for (std::size_t n = 0; n < count; ++n) {
    // nearbyint rounds in the current rounding mode, which by default sends ties to even.
    acc[n] = std::nearbyint(acc[n] + amplitude * std::sin(phase[n]));
  }
}

namespace {

// One value at a time: the plain form of the vector kernel below.
void accumulateSinePlain(const double* phase, double* acc, std::size_t count, double amplitude) {
  for (std::size_t n = 0; n < count; ++n) {
    acc[n] = std::nearbyint(acc[n] + amplitude * sine4::sin1(phase[n]));
  }
}

#if KAL_X86_KERNELS

__attribute__((target("avx2,fma"))) void accumulateSineAvx2(const double* phase, double* acc, std::size_t count,
                                                            double amplitude) {
  const __m256d amp = _mm256_set1_pd(amplitude);
  std::size_t n = 0;
  // Only whole groups of four run here; a count below four skips straight to the tail.
  for (; n + 4 <= count; n += 4) {
    const __m256d s = sine4::sin4(_mm256_loadu_pd(phase + n));
    const __m256d sum = _mm256_add_pd(_mm256_loadu_pd(acc + n), _mm256_mul_pd(amp, s));
    _mm256_storeu_pd(acc + n, _mm256_round_pd(sum, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
  }
  // The one to three leftover values are copied into zero-padded buffers so that the four-wide
  // loads never read past phase or acc. The padded lanes compute sin(0) and are never written
  // back.
  if (n < count) {
    double p[4] = {}, a[4] = {};
    for (std::size_t k = n; k < count; ++k) p[k - n] = phase[k], a[k - n] = acc[k];
    const __m256d s = sine4::sin4(_mm256_loadu_pd(p));
    _mm256_storeu_pd(a, _mm256_round_pd(_mm256_add_pd(_mm256_loadu_pd(a), _mm256_mul_pd(amp, s)),
                                        _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    for (std::size_t k = n; k < count; ++k) acc[k] = a[k - n];
  }
}

#endif

}  // namespace

void accumulateSine(const double* phase, double* acc, std::size_t count, double amplitude) {
#if KAL_X86_KERNELS
  // The check runs on every call and returns the kernel's void result directly.
  if (vector_dispatch::useAvx2()) return accumulateSineAvx2(phase, acc, count, amplitude);
#endif
  accumulateSinePlain(phase, acc, count, amplitude);
}

}  // namespace kal
