#include "receiver/demod/fft256.h"

#include <cmath>
#include <vector>

#include "formats/picture_signal.h"
#include "platform/cpu/vector_dispatch.h"

#if KAL_X86_KERNELS
#include <immintrin.h>
#endif

namespace kal {
namespace {

FftTables buildTables() {
  FftTables t{};
  const double pi = 4.0 * std::atan(1.0);
  const double step = 2.0 * pi / kFftSize;
  for (int k = 0; k < kFftHalf; ++k) {
    const double angle = k * step;
    t.cosine[k] = static_cast<float>(std::cos(angle));
    t.sine[k] = static_cast<float>(std::sin(angle));
  }
  for (int n = 0; n < kFftSize; ++n) {
    int r = 0;
    for (int b = 0; b < kFftStages; ++b) {
      if (n & (1 << b)) r += 1 << (kFftStages - 1 - b);
    }
    t.bitReverse[n] = r;
  }
  return t;
}

}  // namespace

const FftTables& fftTables() {
  static const FftTables tables = buildTables();
  return tables;
}

void fft256(float* real, float* imag) {
  const FftTables& t = fftTables();
  for (int s = kFftStages - 1; s >= 0; --s) {
    const int span = 1 << s;
    const int groups = 1 << (kFftStages - 1 - s);
    for (int g = 0; g < groups; ++g) {
      const int base = 2 * span * g;
      for (int a = 0; a < span; ++a) {
        const int q = base + a;
        const int p = q + span;
        const int r = groups * a;
        const float sumRe = real[p] + real[q];
        const float sumIm = imag[p] + imag[q];
        const float difRe = real[q] - real[p];
        const float difIm = imag[q] - imag[p];
        const double c = t.cosine[r];
        const double sn = t.sine[r];
        real[p] = static_cast<float>(c * difRe - sn * difIm);
        imag[p] = static_cast<float>(sn * difRe + c * difIm);
        real[q] = sumRe;
        imag[q] = sumIm;
      }
    }
  }
}

// The batch forms: the same butterflies as fft256 in the same order, each done
// for kFftBatch transforms at once in vector lanes. Every lane does exactly the
// float additions and the double-precision rotation of fft256.
namespace {

using Floats4 = float __attribute__((vector_size(16)));
using Doubles4 = double __attribute__((vector_size(32)));
static_assert(kFftBatch == 16);

struct Butterfly {
  std::uint16_t q, p, r;  // upper index, lower index, twiddle index
};

// Butterflies in execution order; with `carriersOnly`, those the carrier bins
// need (found backwards from the output positions).
std::vector<Butterfly> butterflies(bool carriersOnly) {
  const FftTables& t = fftTables();
  std::vector<bool> needed(kFftSize, !carriersOnly);
  for (int k = kRedFirstCarrier; k <= kBlueLastCarrier; ++k) needed[t.bitReverse[k]] = true;
  for (int k = kLumaFirstCarrier; k <= kLumaLastCarrier; ++k) needed[t.bitReverse[k]] = true;
  std::vector<std::vector<Butterfly>> stages(kFftStages);
  for (int s = 0; s < kFftStages; ++s) {
    const int span = 1 << s;
    const int groups = 1 << (kFftStages - 1 - s);
    std::vector<bool> inputs(kFftSize, false);
    for (int g = 0; g < groups; ++g) {
      for (int a = 0; a < span; ++a) {
        const int q = 2 * span * g + a, p = q + span;
        if (!needed[q] && !needed[p]) continue;
        stages[s].push_back(
            {static_cast<std::uint16_t>(q), static_cast<std::uint16_t>(p), static_cast<std::uint16_t>(groups * a)});
        inputs[q] = inputs[p] = true;
      }
    }
    needed = inputs;
  }
  std::vector<Butterfly> order;
  for (int s = kFftStages - 1; s >= 0; --s) order.insert(order.end(), stages[s].begin(), stages[s].end());
  return order;
}

// Portable form: four lanes at a time.
void runButterfliesPlain(const Butterfly* list, int count, float* __restrict real, float* __restrict imag) {
  const FftTables& t = fftTables();
  for (int i = 0; i < count; ++i) {
    const Butterfly b = list[i];
    float* rq = real + b.q * kFftBatch;
    float* iq = imag + b.q * kFftBatch;
    float* rp = real + b.p * kFftBatch;
    float* ip = imag + b.p * kFftBatch;
    const double c = t.cosine[b.r];
    const double sn = t.sine[b.r];
    const Doubles4 vc = {c, c, c, c}, vs = {sn, sn, sn, sn};
    for (int h = 0; h < kFftBatch; h += 4) {
      Floats4 xqRe, xqIm, xpRe, xpIm;
      __builtin_memcpy(&xqRe, rq + h, sizeof xqRe);
      __builtin_memcpy(&xqIm, iq + h, sizeof xqIm);
      __builtin_memcpy(&xpRe, rp + h, sizeof xpRe);
      __builtin_memcpy(&xpIm, ip + h, sizeof xpIm);
      const Floats4 sumRe = xpRe + xqRe, sumIm = xpIm + xqIm;
      Floats4 difRe = xqRe - xpRe, difIm = xqIm - xpIm;
      if (b.r != 0) {
        // Rotation by the twiddle, formed in double, rounded once to float.
        const Doubles4 dRe = __builtin_convertvector(difRe, Doubles4);
        const Doubles4 dIm = __builtin_convertvector(difIm, Doubles4);
        difRe = __builtin_convertvector(vc * dRe - vs * dIm, Floats4);
        difIm = __builtin_convertvector(vs * dRe + vc * dIm, Floats4);
      }
      __builtin_memcpy(rp + h, &difRe, sizeof difRe);
      __builtin_memcpy(ip + h, &difIm, sizeof difIm);
      __builtin_memcpy(rq + h, &sumRe, sizeof sumRe);
      __builtin_memcpy(iq + h, &sumIm, sizeof sumIm);
    }
  }
}

#if KAL_X86_KERNELS

// AVX2: eight lanes at a time, the rotation on two halves of four doubles.
__attribute__((target("avx2"))) void runButterfliesAvx2(const Butterfly* list, int count, float* __restrict real,
                                                        float* __restrict imag) {
  const FftTables& t = fftTables();
  for (int i = 0; i < count; ++i) {
    const Butterfly b = list[i];
    float* rq = real + b.q * kFftBatch;
    float* iq = imag + b.q * kFftBatch;
    float* rp = real + b.p * kFftBatch;
    float* ip = imag + b.p * kFftBatch;
    const __m256d vc = _mm256_set1_pd(t.cosine[b.r]);
    const __m256d vs = _mm256_set1_pd(t.sine[b.r]);
    for (int h = 0; h < kFftBatch; h += 8) {
      const __m256 xqRe = _mm256_loadu_ps(rq + h), xqIm = _mm256_loadu_ps(iq + h);
      const __m256 xpRe = _mm256_loadu_ps(rp + h), xpIm = _mm256_loadu_ps(ip + h);
      __m256 difRe = _mm256_sub_ps(xqRe, xpRe), difIm = _mm256_sub_ps(xqIm, xpIm);
      _mm256_storeu_ps(rq + h, _mm256_add_ps(xpRe, xqRe));
      _mm256_storeu_ps(iq + h, _mm256_add_ps(xpIm, xqIm));
      if (b.r != 0) {
        const __m256d reLo = _mm256_cvtps_pd(_mm256_castps256_ps128(difRe));
        const __m256d reHi = _mm256_cvtps_pd(_mm256_extractf128_ps(difRe, 1));
        const __m256d imLo = _mm256_cvtps_pd(_mm256_castps256_ps128(difIm));
        const __m256d imHi = _mm256_cvtps_pd(_mm256_extractf128_ps(difIm, 1));
        difRe = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(vc, reHi), _mm256_mul_pd(vs, imHi))),
                                _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(vc, reLo), _mm256_mul_pd(vs, imLo))));
        difIm = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(vs, reHi), _mm256_mul_pd(vc, imHi))),
                                _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(vs, reLo), _mm256_mul_pd(vc, imLo))));
      }
      _mm256_storeu_ps(rp + h, difRe);
      _mm256_storeu_ps(ip + h, difIm);
    }
  }
}

// GCC 12 warns about its own AVX-512 headers here (a known false alarm).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// AVX-512: sixteen lanes at a time, the rotation on two halves of eight doubles.
__attribute__((target("avx512f"))) void runButterfliesAvx512(const Butterfly* list, int count, float* __restrict real,
                                                             float* __restrict imag) {
  static_assert(kFftBatch == 16);
  const FftTables& t = fftTables();
  for (int i = 0; i < count; ++i) {
    const Butterfly b = list[i];
    float* rq = real + b.q * kFftBatch;
    float* iq = imag + b.q * kFftBatch;
    float* rp = real + b.p * kFftBatch;
    float* ip = imag + b.p * kFftBatch;
    const __m512 xqRe = _mm512_loadu_ps(rq), xqIm = _mm512_loadu_ps(iq);
    const __m512 xpRe = _mm512_loadu_ps(rp), xpIm = _mm512_loadu_ps(ip);
    __m512 difRe = _mm512_sub_ps(xqRe, xpRe), difIm = _mm512_sub_ps(xqIm, xpIm);
    _mm512_storeu_ps(rq, _mm512_add_ps(xpRe, xqRe));
    _mm512_storeu_ps(iq, _mm512_add_ps(xpIm, xqIm));
    if (b.r != 0) {
      const __m512d vc = _mm512_set1_pd(t.cosine[b.r]);
      const __m512d vs = _mm512_set1_pd(t.sine[b.r]);
      const __m512d reLo = _mm512_cvtps_pd(_mm512_castps512_ps256(difRe));
      const __m512d reHi = _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(difRe), 1)));
      const __m512d imLo = _mm512_cvtps_pd(_mm512_castps512_ps256(difIm));
      const __m512d imHi = _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(difIm), 1)));
      const __m256 re0 = _mm512_cvtpd_ps(_mm512_sub_pd(_mm512_mul_pd(vc, reLo), _mm512_mul_pd(vs, imLo)));
      const __m256 re1 = _mm512_cvtpd_ps(_mm512_sub_pd(_mm512_mul_pd(vc, reHi), _mm512_mul_pd(vs, imHi)));
      const __m256 im0 = _mm512_cvtpd_ps(_mm512_add_pd(_mm512_mul_pd(vs, reLo), _mm512_mul_pd(vc, imLo)));
      const __m256 im1 = _mm512_cvtpd_ps(_mm512_add_pd(_mm512_mul_pd(vs, reHi), _mm512_mul_pd(vc, imHi)));
      difRe =
          _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(re0)), _mm256_castps_pd(re1), 1));
      difIm =
          _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(im0)), _mm256_castps_pd(im1), 1));
    }
    _mm512_storeu_ps(rp, difRe);
    _mm512_storeu_ps(ip, difIm);
  }
}

#pragma GCC diagnostic pop

#endif

using Kernel = void (*)(const Butterfly*, int, float*, float*);

Kernel pickKernel() {
#if KAL_X86_KERNELS
  if (vector_dispatch::useAvx512()) return runButterfliesAvx512;
  if (vector_dispatch::useAvx2()) return runButterfliesAvx2;
#endif
  return runButterfliesPlain;
}

void runButterflies(const Butterfly* list, int count, float* real, float* imag) {
  static const Kernel kernel = pickKernel();
  kernel(list, count, real, imag);
}

}  // namespace

void fft256Batch(float* real, float* imag) {
  static const std::vector<Butterfly> all = butterflies(false);
  runButterflies(all.data(), static_cast<int>(all.size()), real, imag);
}

void fft256BatchCarriers(float* real, float* imag) {
  static const std::vector<Butterfly> carriers = butterflies(true);
  runButterflies(carriers.data(), static_cast<int>(carriers.size()), real, imag);
}

}  // namespace kal
