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

void fft256Batch(float* real, float* imag) {
  float re[kFftSize], im[kFftSize];
  for (int b = 0; b < kFftBatch; ++b) {
    for (int n = 0; n < kFftSize; ++n) {
      re[n] = real[n * kFftBatch + b];
      im[n] = imag[n * kFftBatch + b];
    }
    fft256(re, im);
    for (int n = 0; n < kFftSize; ++n) {
      real[n * kFftBatch + b] = re[n];
      imag[n * kFftBatch + b] = im[n];
    }
  }
}

}  // namespace kal
