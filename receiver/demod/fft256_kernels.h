// What the batch transform's kernels share: the twiddles of the radix-4 passes
// as doubles, which outputs of each unit are wanted, and the kernels themselves
// (fft256_plain.cpp, fft256_avx2.cpp).
#pragma once

#include <cstdint>

#include "receiver/demod/fft256.h"

namespace kal {

// Four passes, each of two radix-2 stages; the points of a unit of the first
// pass lie 64 apart, of each later pass a quarter as far.
inline constexpr int kFftPasses = kFftStages / 2;
inline constexpr int kFftFirstQuarter = kFftSize / 4;
inline constexpr int kFftUnitsPerPass = kFftSize / 4;
// Per unit: cosine and sine of the first stage's two twiddles and the second's.
inline constexpr int kFftTwiddlesPerUnit = 6;
inline constexpr int kFftPassUnits = 64 + 16 + 4 + 1;  // distinct twiddle sets
// The same twiddles for kernels that read each value as a whole vector of it:
// every cosine and sine stored this many times in a row.
inline constexpr int kFftWideTwiddleCopies = 4;

// Bits of a unit's wanted outputs, by the distance of the point from its first
// point: 0, 1, 2, 3 quarters.
inline constexpr std::uint8_t kFftAllOutputs = 0xF;

// Units of a pass alike in where their quarter turns fall (0 leading, 1
// halfway, 2 other; see fft256_passes.h) and in the outputs wanted of them.
struct FftUnitGroup {
  int turns;
  unsigned wanted;
  int count;
  const std::uint16_t* firsts;   // first point of each unit
  const std::uint16_t* offsets;  // its offset in its block (which twiddles)
};

struct FftPassTables {
  const double* twiddles;  // kFftTwiddlesPerUnit per unit offset, pass after pass
  const double* wideTwiddles;  // the same, each value kFftWideTwiddleCopies times
  int passStart[kFftPasses];
  // From firstPrunedPass on, the carrier bins need only some outputs: there
  // the units they need, in groups.
  int firstPrunedPass;
  const FftUnitGroup* carrierGroups[kFftPasses];
  int carrierGroupCount[kFftPasses];
};

void fft256PassesPlain(float* real, float* imag, const FftPassTables& tables, bool carriersOnly);
#if defined(__x86_64__)
void fft256PassesAvx2(float* real, float* imag, const FftPassTables& tables, bool carriersOnly);
#endif

}  // namespace kal
