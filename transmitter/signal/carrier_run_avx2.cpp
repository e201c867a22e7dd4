#include "transmitter/signal/carrier_run_avx2.h"

#include "platform/cpu/vector_dispatch.h"

#if KAL_X86_KERNELS

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "formats/picture_signal.h"
#include "transmitter/signal/carrier_phase.h"
#include "transmitter/signal/phase_ties.h"
#include "transmitter/signal/phase_turns.h"
#include "transmitter/signal/sine8_float.h"
#include "transmitter/signal/sine_poly.h"
#include "transmitter/signal/turns_memory.h"

namespace kal {

namespace {

// True if chain[n + 1] is one direct step from chain[n] for n = 0..7. Sums in
// double, rounded to float; phi - 2pi is exact in float (phi < 2 * 2pi).
__attribute__((target("avx2,fma"))) bool eightAgree(const float* chain, double step) {
  const __m256d vstep = _mm256_set1_pd(step);
  const __m256 twoPi = _mm256_set1_ps(kTwoPiFloat);
  const __m256 before = _mm256_loadu_ps(chain);
  const __m128 low = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(before)), vstep));
  const __m128 high = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(before, 1)), vstep));
  const __m256 sum = _mm256_set_m128(high, low);
  const __m256 over = _mm256_cmp_ps(sum, twoPi, _CMP_GT_OQ);
  const __m256 direct = _mm256_blendv_ps(sum, _mm256_sub_ps(sum, twoPi), over);
  return _mm256_movemask_ps(_mm256_cmp_ps(direct, _mm256_loadu_ps(chain + 1), _CMP_NEQ_UQ)) == 0;
}

// The double-precision form, for the samples the single-precision one cannot
// decide: what accumulateSine does.
inline double exactSum(double acc, float phase) {
  return std::nearbyint(acc + kCarrierAmplitude * sine4::sin1(double(phase)));
}

// Eight lanes of addRoundedWhole: the sums updated where a is sure; the
// lanes that are not are set in the mask returned (the sums before, in `before`).
__attribute__((target("avx2,fma"), always_inline)) inline __m256 addRoundedEight(const float* phases, float* sums,
                                                                                 __m256& before) {
  constexpr int kRound = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
  const __m256 a = sine8::amplitudeSine8(_mm256_loadu_ps(phases));
  const __m256 whole = _mm256_round_ps(a, kRound);
  const __m256 fromWhole = _mm256_and_ps(_mm256_sub_ps(a, whole), _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
  before = _mm256_loadu_ps(sums);
  _mm256_storeu_ps(sums, _mm256_add_ps(before, whole));  // exact
  return _mm256_cmp_ps(fromWhole, _mm256_set1_ps(sine8::kSafeFromHalf), _CMP_GT_OQ);
}

// The lanes of a block of eight that the single-precision value left unsure.
__attribute__((target("avx2,fma"))) void addUnsure(const float* phases, float* sums, __m256 before, int unsure) {
  alignas(32) float kept[8];
  _mm256_store_ps(kept, before);
  for (int k = 0; k < 8; ++k) {
    if (unsure & (1 << k)) sums[k] = static_cast<float>(exactSum(kept[k], phases[k]));
  }
}

// sums[n] = nearest(sums[n] + 1200 sin1(phases[n])), eight at a time, the sums
// held in single-precision lanes (whole numbers below 2^16 in size: exact, and
// so is adding one to another): the whole number nearest the single-precision
// 1200 sin a is added where it is certain to be the same, the double form
// computed where it is not. Where a is farther than kSafeFromHalf from a half,
// c = 1200 sin1(phi) lies in the same interval between halves as a, at least
// 2^-30 from its ends. Then
//   nearest(acc + c) = acc + nearest(c) = acc + nearest(a):
// acc + c is rounded to a double with an error below 2^-37 (|acc + c| < 2^16),
// which cannot carry it across a half 2^-30 away. So those lanes add the whole
// number nearest a; the others take the double form with the sum as it is.
__attribute__((target("avx2,fma"))) void addRoundedWhole(const float* phases, float* sums, int count) {
  int n = 0;
  for (; n + 16 <= count; n += 16) {  // two blocks, their masks joined for one test
    __m256 before0, before1;
    const __m256 unsure0 = addRoundedEight(phases + n, sums + n, before0);
    const __m256 unsure1 = addRoundedEight(phases + n + 8, sums + n + 8, before1);
    if (_mm256_movemask_ps(_mm256_or_ps(unsure0, unsure1)) != 0) {
      const int lanes0 = _mm256_movemask_ps(unsure0), lanes1 = _mm256_movemask_ps(unsure1);
      if (lanes0 != 0) addUnsure(phases + n, sums + n, before0, lanes0);
      if (lanes1 != 0) addUnsure(phases + n + 8, sums + n + 8, before1, lanes1);
    }
  }
  for (; n + 8 <= count; n += 8) {
    __m256 before;
    const int unsure = _mm256_movemask_ps(addRoundedEight(phases + n, sums + n, before));
    if (unsure != 0) addUnsure(phases + n, sums + n, before, unsure);
  }
  for (; n < count; ++n) sums[n] = static_cast<float>(exactSum(sums[n], phases[n]));
}

// The first n < count where chain[n + 1] is not one direct step from
// chain[n]; count if there is none.
__attribute__((target("avx2,fma"))) int firstDisagreement(const float* chain, int count, double step) {
  int n = 0;
  for (; n + 8 <= count; n += 8) {
    if (!eightAgree(chain + n, step)) break;
  }
  for (; n < count; ++n) {
    if (directStep(chain[n], step) != chain[n + 1]) return n;
  }
  return count;
}

// chain[n + 1..count] from chain[n] by the recurrence, chain[0..n] being
// right: for the lines whose turns cannot be made or whose phases meet a tie.
// phase_fix::step a stretch at a time, each phase checked, and the direct
// step where they part (a tie), from which the fixed-point steps go on: a tie
// costs at most one stretch made again. Steps that meet ties every few steps
// (640 meets one in three) finish directly after a few.
__attribute__((target("avx2,fma,bmi,bmi2,lzcnt"))) void makeChainSteps(float* chain, int n, int count, double step) {
  constexpr int kStretch = 64;
  constexpr int kMaxTies = 8;
  std::int64_t p = 0, stepFix = 0;
  bool fixed = phase_fix::toFix(chain[n], step, p, stepFix);
  for (int ties = 0; fixed && n < count && ties < kMaxTies;) {
    const int length = std::min(kStretch, count - n);
    for (int k = 1; k <= length; ++k) {
      p = phase_fix::step(p, stepFix);
      chain[n + k] = phase_fix::toFloatRadians(p);
    }
    const int right = firstDisagreement(chain + n, length, step);
    n += right;
    if (right < length) {
      chain[n + 1] = directStep(chain[n], step);
      ++n;
      ++ties;
      fixed = phase_fix::toFix(chain[n], step, p, stepFix);
    }
  }
  for (; n < count; ++n) chain[n + 1] = directStep(chain[n], step);
}

}  // namespace

__attribute__((target("avx2,fma,bmi,bmi2,lzcnt"))) bool synthesiseLineAvx2(float& phi, float frequency, int count,
                                                                           float* sums,
                                                                           phase_turns::TurnsMemory* memory) {
  if (count <= 0 || count > kTurnLineMax) return false;
  alignas(32) float chain[1 + kTurnLineMax + phase_turns::kMaxTurnSteps];
  chain[0] = phi;
  const double step = phase_fix::stepOf(frequency);
  std::int64_t p = 0, stepFix = 0;
  const bool fixed = phase_fix::toFix(phi, step, p, stepFix);
  const auto remembered = [memory](std::int64_t ofStep) { return memory->turnsOf(ofStep); };
  const bool made = fixed && (memory != nullptr ? phase_turns::makePhasesFrom(p, stepFix, count, chain + 1, remembered)
                                                : phase_turns::makePhases(phi, step, count, chain + 1));
  // The first step starts from the line before's phase: checked here. The
  // others follow phase_fix::step, which is the recurrence when the step
  // meets no ties (phase_ties.h); otherwise every phase is checked. Lines the
  // turns do not make, or make wrong, are made here step by step.
  int right = 0;  // chain[0..right] are right
  if (made) {
    if (!phase_ties::noTies(stepFix)) {
      right = firstDisagreement(chain, count, step);
    } else if (directStep(phi, step) == chain[1]) {
      right = count;
    }
  }
  if (right < count) makeChainSteps(chain, right, count, step);
  addRoundedWhole(chain + 1, sums, count);
  phi = chain[count];
  return true;
}

}  // namespace kal

#else

namespace kal {
bool synthesiseLineAvx2(float&, float, int, float*, phase_turns::TurnsMemory*) { return false; }
}  // namespace kal

#endif
