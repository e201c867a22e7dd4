#include "transmitter/signal/carrier_run.h"

#include "formats/picture_signal.h"
#include "platform/cpu/vector_dispatch.h"
#include "transmitter/signal/carrier_phase.h"
#include "transmitter/signal/carrier_run_avx2.h"
#include "transmitter/signal/sine_accumulate.h"

#if KAL_X86_KERNELS
#include "transmitter/signal/sine4_avx2.h"
#endif

namespace kal {

namespace {

float synthesiseRunPortable(float phi, float frequency, int count, double* sums, double amplitude, double* phases) {
  phi = advancePhase(phi, frequency, count, phases);
  accumulateSine(phases, sums, count, amplitude);
  return phi;
}

#if KAL_X86_KERNELS

// Checks four steps against the direct recurrence (single(phi + step), less
// 2pi above 2pi; exact in double here), given the phases before and after
// each, then adds their sines to sums[0..3]. False if a step disagrees.
__attribute__((target("avx2,fma"), always_inline)) inline bool finishBlock(__m256d before, __m256d after, double* sums,
                                                                           __m256d vstep, __m256d vtwoPi, __m256d amp) {
  constexpr int kRound = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
  const __m256d sum = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(before, vstep)));
  const __m256d over = _mm256_cmp_pd(sum, vtwoPi, _CMP_GT_OQ);
  const __m256d direct = _mm256_blendv_pd(sum, _mm256_sub_pd(sum, vtwoPi), over);
  if (_mm256_movemask_pd(_mm256_cmp_pd(direct, after, _CMP_NEQ_UQ)) != 0) return false;
  const __m256d total = _mm256_add_pd(_mm256_loadu_pd(sums), _mm256_mul_pd(amp, sine4::sin4(after)));
  _mm256_storeu_pd(sums, _mm256_round_pd(total, kRound));
  return true;
}

// The phase recurrence is a chain of dependent integer steps; the checks, the
// sines and the sums are independent work on the steps already made. Running
// both in one loop, a block of four behind and kept in registers, lets the
// processor do the second while it waits on the first.
//
// The body is compiled twice (see the two functions after it): for AVX2
// alone, and with AVX-512 enabled, where the same 256-bit code gets 32 vector
// registers instead of 16 and keeps the sine's constants in registers rather
// than reloading them in every block.
__attribute__((target("avx2,fma,bmi,bmi2,lzcnt"), always_inline)) inline float synthesiseRunBlocks(
    float phi, float frequency, int count, double* sums, double amplitude, double* scratch) {
  const double step = phase_fix::stepOf(frequency);
  std::int64_t p = 0, stepFix = 0;
  if (count % 4 != 0 || !phase_fix::toFix(phi, step, p, stepFix)) {
    return synthesiseRunPortable(phi, frequency, count, sums, amplitude, scratch);
  }
  const __m256d vstep = _mm256_set1_pd(step);
  const __m256d vtwoPi = _mm256_set1_pd(double(kTwoPiFloat));
  const __m256d amp = _mm256_set1_pd(amplitude);

  const int blocks = count / 4;
  double last = phi;                                                  // phase before the block being made
  __m256d before = _mm256_setzero_pd(), after = _mm256_setzero_pd();  // the block made last
  int failed = -1;
  for (int b = 0; b < blocks; ++b) {
    p = phase_fix::step(p, stepFix);
    const double d0 = phase_fix::toRadians(p);
    p = phase_fix::step(p, stepFix);
    const double d1 = phase_fix::toRadians(p);
    p = phase_fix::step(p, stepFix);
    const double d2 = phase_fix::toRadians(p);
    p = phase_fix::step(p, stepFix);
    const double d3 = phase_fix::toRadians(p);
    if (b > 0 && !finishBlock(before, after, sums + 4 * (b - 1), vstep, vtwoPi, amp)) {
      failed = b - 1;
      break;
    }
    before = _mm256_set_pd(d2, d1, d0, last);
    after = _mm256_set_pd(d3, d2, d1, d0);
    last = d3;
  }
  if (failed < 0 && !finishBlock(before, after, sums + 4 * (blocks - 1), vstep, vtwoPi, amp)) {
    failed = blocks - 1;
  }
  if (failed >= 0) {
    // A tie or a double rounding the fixed-point step does not model: redo
    // the rest of the run directly from the last phase known to be right.
    const int done = 4 * failed;
    const float from = static_cast<float>(_mm256_cvtsd_f64(before));
    const float end = advancePhaseDirect(from, frequency, count - done, scratch);
    accumulateSine(scratch, sums + done, count - done, amplitude);
    return end;
  }
  return static_cast<float>(last);
}

__attribute__((target("avx2,fma,bmi,bmi2,lzcnt"))) float synthesiseRunAvx2(float phi, float frequency, int count,
                                                                           double* sums, double amplitude,
                                                                           double* scratch) {
  return synthesiseRunBlocks(phi, frequency, count, sums, amplitude, scratch);
}

// GCC 12 warns about the deliberately undefined pass-through operand inside
// its own AVX-512 intrinsics; the warning says nothing about this code.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// finishBlock for eight steps with AVX-512.
__attribute__((target("avx512f"), always_inline)) inline bool finishBlock8(__m512d before, __m512d after, double* sums,
                                                                           __m512d vstep, __m512d vtwoPi, __m512d amp) {
  constexpr int kRound = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
  const __m512d sum = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_add_pd(before, vstep)));
  const __mmask8 over = _mm512_cmp_pd_mask(sum, vtwoPi, _CMP_GT_OQ);
  const __m512d direct = _mm512_mask_sub_pd(sum, over, sum, vtwoPi);
  if (_mm512_cmp_pd_mask(direct, after, _CMP_NEQ_UQ) != 0) return false;
  const __m512d total = _mm512_add_pd(_mm512_loadu_pd(sums), _mm512_mul_pd(amp, sine4::sin8(after)));
  _mm512_storeu_pd(sums, _mm512_roundscale_pd(total, kRound));
  return true;
}

// The loop of SynthesiseRunBlocks with blocks of eight steps: half the vector
// instructions per step.
__attribute__((target("avx2,fma,bmi,bmi2,lzcnt,avx512f,avx512vl"))) float synthesiseRunAvx512(
    float phi, float frequency, int count, double* sums, double amplitude, double* scratch) {
  const double step = phase_fix::stepOf(frequency);
  std::int64_t p = 0, stepFix = 0;
  if (count % 8 != 0 || !phase_fix::toFix(phi, step, p, stepFix)) {
    return synthesiseRunBlocks(phi, frequency, count, sums, amplitude, scratch);
  }
  const __m512d vstep = _mm512_set1_pd(step);
  const __m512d vtwoPi = _mm512_set1_pd(double(kTwoPiFloat));
  const __m512d amp = _mm512_set1_pd(amplitude);

  const int blocks = count / 8;
  // The block made last: the phases before and after each of its steps.
  __m512d before = _mm512_setzero_pd(), after = _mm512_set1_pd(double(phi));
  double last = phi;  // the last phase made
  int failed = -1;
  for (int b = 0; b < blocks; ++b) {
    // Named values rather than an array: built into a vector in registers,
    // not stored one by one and loaded back whole.
    const std::int64_t p0 = phase_fix::step(p, stepFix);
    const std::int64_t p1 = phase_fix::step(p0, stepFix);
    const std::int64_t p2 = phase_fix::step(p1, stepFix);
    const std::int64_t p3 = phase_fix::step(p2, stepFix);
    const std::int64_t p4 = phase_fix::step(p3, stepFix);
    const std::int64_t p5 = phase_fix::step(p4, stepFix);
    const std::int64_t p6 = phase_fix::step(p5, stepFix);
    p = phase_fix::step(p6, stepFix);
    using phase_fix::toRadians;
    if (b > 0 && !finishBlock8(before, after, sums + 8 * (b - 1), vstep, vtwoPi, amp)) {
      failed = b - 1;
      break;
    }
    const __m512d next = _mm512_set_pd(toRadians(p), toRadians(p6), toRadians(p5), toRadians(p4), toRadians(p3),
                                       toRadians(p2), toRadians(p1), toRadians(p0));
    // before = the last phase of the previous block, then those of next but its last.
    before = _mm512_castsi512_pd(_mm512_alignr_epi64(_mm512_castpd_si512(next), _mm512_castpd_si512(after), 7));
    after = next;
    last = toRadians(p);
  }
  if (failed < 0 && !finishBlock8(before, after, sums + 8 * (blocks - 1), vstep, vtwoPi, amp)) {
    failed = blocks - 1;
  }
  if (failed >= 0) {
    // As in SynthesiseRunBlocks: redo the rest directly from the last phase
    // known to be right.
    const int done = 8 * failed;
    const float from = static_cast<float>(_mm256_cvtsd_f64(_mm512_castpd512_pd256(before)));
    const float end = advancePhaseDirect(from, frequency, count - done, scratch);
    accumulateSine(scratch, sums + done, count - done, amplitude);
    return end;
  }
  return static_cast<float>(last);
}

#pragma GCC diagnostic pop

#endif

}  // namespace

float synthesiseRun(float phi, float frequency, int count, double* sums, double amplitude, double* scratch) {
  if (count <= 0) return phi;
#if KAL_X86_KERNELS
  if (vector_dispatch::useAvx512()) {
    return synthesiseRunAvx512(phi, frequency, count, sums, amplitude, scratch);
  }
  if (vector_dispatch::useAvx2()) return synthesiseRunAvx2(phi, frequency, count, sums, amplitude, scratch);
#endif
  return synthesiseRunPortable(phi, frequency, count, sums, amplitude, scratch);
}

float synthesiseRunWhole(float phi, float frequency, int count, float* sums, double* scratch,
                         [[maybe_unused]] phase_turns::TurnsMemory* memory) {
  if (count <= 0) return phi;
#if KAL_X86_KERNELS
  if (vector_dispatch::useAvx2() && synthesiseLineAvx2(phi, frequency, count, sums, memory)) return phi;
#endif
  // The sums are whole numbers below 2^16 in size: exact as doubles.
  double* wide = scratch + count + 1;
  for (int n = 0; n < count; ++n) wide[n] = sums[n];
  phi = synthesiseRun(phi, frequency, count, wide, kCarrierAmplitude, scratch);
  for (int n = 0; n < count; ++n) sums[n] = static_cast<float>(wide[n]);
  return phi;
}

}  // namespace kal
