// What the batch transform's kernels share: the twiddles of the radix-4 passes
// as doubles, and the kernels themselves (fft256_plain.cpp, fft256_avx2.cpp).
#pragma once

#include <cstdint>

#include "receiver/demod/fft256.h"

namespace kal {

// Four passes, each of two radix-2 stages; the points of a unit of the first
// pass lie 64 apart, of each later pass a quarter as far.
inline constexpr int kFftPasses = kFftStages / 2;
inline constexpr int kFftFirstQuarter = kFftSize / 4;
// Per unit: cosine and sine of the first stage's two twiddles and the second's.
inline constexpr int kFftTwiddlesPerUnit = 6;
inline constexpr int kFftPassUnits = 64 + 16 + 4 + 1;  // distinct twiddle sets

struct FftPassTables {
  const double* twiddles;  // kFftTwiddlesPerUnit per unit offset, pass after pass
  int passStart[kFftPasses];
  // First points of the last pass's units the carrier bins need.
  const std::uint16_t* carrierUnits;
  int carrierUnitCount;
};

void fft256PassesPlain(float* real, float* imag, const FftPassTables& tables, bool carriersOnly);
#if defined(__x86_64__)
void fft256PassesAvx2(float* real, float* imag, const FftPassTables& tables, bool carriersOnly);
#endif

}  // namespace kal
