#include "receiver/demod/fft256.h"

#include <cmath>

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

// Eight transforms in the lanes of one vector: every lane does exactly the
// float additions and the double-precision rotation of fft256, so the results
// are the same bit for bit; only the order across lanes is parallel.
using Floats8 = float __attribute__((vector_size(32)));
using Doubles4 = double __attribute__((vector_size(32)));
static_assert(kFftBatch == 8);

namespace {

// Helpers take vectors by reference so that no vector crosses a call boundary.
[[gnu::always_inline]] inline void widen(const Floats8& v, Doubles4& low, Doubles4& high) {
  low = __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3), Doubles4);
  high = __builtin_convertvector(__builtin_shufflevector(v, v, 4, 5, 6, 7), Doubles4);
}
[[gnu::always_inline]] inline void narrow(const Doubles4& low, const Doubles4& high, Floats8& out) {
  using Floats4 = float __attribute__((vector_size(16)));
  const Floats4 a = __builtin_convertvector(low, Floats4);
  const Floats4 b = __builtin_convertvector(high, Floats4);
  out = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
}

}  // namespace

__attribute__((target_clones("avx2", "default")))
void fft256Batch(float* real, float* imag) {
  const FftTables& t = fftTables();
  Floats8* re = reinterpret_cast<Floats8*>(real);
  Floats8* im = reinterpret_cast<Floats8*>(imag);
  for (int s = kFftStages - 1; s >= 0; --s) {
    const int span = 1 << s;
    const int groups = 1 << (kFftStages - 1 - s);
    for (int g = 0; g < groups; ++g) {
      const int base = 2 * span * g;
      for (int a = 0; a < span; ++a) {
        const int q = base + a;
        const int p = q + span;
        const int r = groups * a;
        Floats8 xq_re, xq_im, xp_re, xp_im;
        __builtin_memcpy(&xq_re, &re[q], sizeof(Floats8));
        __builtin_memcpy(&xq_im, &im[q], sizeof(Floats8));
        __builtin_memcpy(&xp_re, &re[p], sizeof(Floats8));
        __builtin_memcpy(&xp_im, &im[p], sizeof(Floats8));
        const Floats8 sumRe = xp_re + xq_re;
        const Floats8 sumIm = xp_im + xq_im;
        const Floats8 difRe = xq_re - xp_re;
        const Floats8 difIm = xq_im - xp_im;
        Doubles4 reLow, reHigh, imLow, imHigh;
        widen(difRe, reLow, reHigh);
        widen(difIm, imLow, imHigh);
        const double c = t.cosine[r];
        const double sn = t.sine[r];
        Floats8 outRe, outIm;
        narrow(c * reLow - sn * imLow, c * reHigh - sn * imHigh, outRe);
        narrow(sn * reLow + c * imLow, sn * reHigh + c * imHigh, outIm);
        __builtin_memcpy(&re[p], &outRe, sizeof(Floats8));
        __builtin_memcpy(&im[p], &outIm, sizeof(Floats8));
        __builtin_memcpy(&re[q], &sumRe, sizeof(Floats8));
        __builtin_memcpy(&im[q], &sumIm, sizeof(Floats8));
      }
    }
  }
}

}  // namespace kal
