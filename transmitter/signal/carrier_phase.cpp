/*
 * Advances the carrier phase over a run of steps and stores every phase, with results that always
 * equal the direct float recurrence. The fast path converts phase and step to 56-bit fixed point,
 * steps in integers, then checks every stored phase against the direct step. The check uses AVX2
 * when the processor supports it. If the conversion fails or any phase disagrees, the whole run is
 * recomputed directly.
 */
#include "transmitter/signal/carrier_phase.h"

#include <cmath>
#include <cstdint>

#include "formats/picture_signal.h"
#include "platform/cpu/vector_dispatch.h"

#if KAL_X86_KERNELS
#include <immintrin.h>
#endif

namespace kal {

namespace {

using phase_fix::stepOf;

// True when v * 2^56 is a non-negative whole number below 2^62, so it converts to int64 without
// loss; NaN fails every comparison and gives false.
bool isExactInFix(double v) {
  const double scaled = v * 0x1p56;
  return scaled >= 0 && scaled < 0x1p62 && scaled == std::floor(scaled);
}

// Checks every stored step against the direct recurrence; true if all agree.
bool stepsAgree(float start, double step, int count, const double* phases) {
  double previous = start;
  for (int n = 0; n < count; ++n) {
    if (double(directStep(static_cast<float>(previous), step)) != phases[n]) return false;
    previous = phases[n];
  }
  return true;
}

#if KAL_X86_KERNELS
__attribute__((target("avx2"))) bool stepsAgreeAvx2(float start, double step, int count, const double* phases) {
  if (count < 5) return stepsAgree(start, step, count, phases);
  // The start is not in the array, so the first step is checked on its own; the vector loop then
  // starts at n = 1, reading phases[n-1] as the previous phase.
  if (double(directStep(start, step)) != phases[0]) return false;
  const __m256d vstep = _mm256_set1_pd(step);
  const __m256d vtwoPi = _mm256_set1_pd(double(kTwoPiFloat));
  __m256d bad = _mm256_setzero_pd();
  int n = 1;
  for (; n + 4 <= count; n += 4) {
    const __m256d prev = _mm256_loadu_pd(phases + n - 1);
    const __m256d sum = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(prev, vstep)));
    const __m256d over = _mm256_cmp_pd(sum, vtwoPi, _CMP_GT_OQ);
    // phi - 2pi is exact in float here (phi < 2 * 2pi), so double arithmetic gives it.
    const __m256d wrapped = _mm256_blendv_pd(sum, _mm256_sub_pd(sum, vtwoPi), over);
    // Each lane is checked from the stored previous phase, so the four checks are independent;
    // mismatches are collected and tested once after the loop.
    bad = _mm256_or_pd(bad, _mm256_cmp_pd(wrapped, _mm256_loadu_pd(phases + n), _CMP_NEQ_UQ));
  }
  if (_mm256_movemask_pd(bad) != 0) return false;
  for (; n < count; ++n) {
    if (double(directStep(static_cast<float>(phases[n - 1]), step)) != phases[n]) return false;
  }
  return true;
}
#endif

bool verify(float start, double step, int count, const double* phases) {
#if KAL_X86_KERNELS
  if (vector_dispatch::useAvx2()) return stepsAgreeAvx2(start, step, count, phases);
#endif
  return stepsAgree(start, step, count, phases);
}

}  // namespace

float advancePhaseDirect(float phi, float frequency, int count, double* phases) {
  const double step = stepOf(frequency);
  for (int n = 0; n < count; ++n) {
    phi = directStep(phi, step);
    phases[n] = phi;
  }
  return phi;
}

namespace phase_fix {

bool toFix(float phi, double step, std::int64_t& phiFix, std::int64_t& stepFix) {
  // Steps outside [2^-4, 1) are refused because the fixed-point form assumes a step of at least
  // 2^-4.
  if (!(step >= 0x1p-4 && step < 1.0) || !isExactInFix(phi) || !isExactInFix(step)) return false;
  phiFix = static_cast<std::int64_t>(double(phi) * 0x1p56);
  stepFix = static_cast<std::int64_t>(step * 0x1p56);
  return true;
}

}  // namespace phase_fix

float advancePhase(float phi, float frequency, int count, double* phases) {
  if (count <= 0) return phi;
  const double step = stepOf(frequency);
  std::int64_t p = 0, stepFix = 0;
  if (!phase_fix::toFix(phi, step, p, stepFix)) return advancePhaseDirect(phi, frequency, count, phases);
  for (int n = 0; n < count; ++n) {
    p = phase_fix::step(p, stepFix);
    phases[n] = phase_fix::toRadians(p);
  }
  // A mismatch redoes the whole run, overwriting every stored phase.
  if (!verify(phi, step, count, phases)) return advancePhaseDirect(phi, frequency, count, phases);
  return static_cast<float>(phases[count - 1]);
}

}  // namespace kal
