// The 256-point complex transform the receiver measures every line with:
// in-place radix-2 decimation in frequency, kernel e^(+j 2 pi k n / 256), no
// window, no scaling. The bins come out in bit-reversed order: bin k is found at
// position bitReverse[k] of the arrays.
#pragma once

#include <array>
#include <cstdint>

namespace kal {

inline constexpr int kFftStages = 8;
inline constexpr int kFftSize = 1 << kFftStages;  // 256
inline constexpr int kFftHalf = kFftSize / 2;     // 128

struct FftTables {
  std::array<float, kFftHalf> cosine;  // cos(k * 2 pi / 256), rounded to float
  std::array<float, kFftHalf> sine;    // sin(k * 2 pi / 256), rounded to float
  std::array<int, kFftSize> bitReverse;
};

// The constant tables, built on first use.
const FftTables& fftTables();

// One transform in place over real[0..255] and imag[0..255]. Every stored value
// is rounded to float; each butterfly's rotation is formed in double.
void fft256(float* real, float* imag);

// Number of transforms the batch forms run side by side.
inline constexpr int kFftBatch = 16;

// kFftBatch independent transforms at once, interleaved: point n of transform b
// is real[n * kFftBatch + b]. Gives the results of fft256 on each (a zero may
// come out with the other sign: butterflies with the twiddle 1 + 0j skip the
// rotation, which changes no other value).
void fft256Batch(float* real, float* imag);

// The same, but only the butterflies the carrier bins 10..22 and 58..93 depend
// on: those bins are exactly as above; every other position is left partial.
void fft256BatchCarriers(float* real, float* imag);

}  // namespace kal
