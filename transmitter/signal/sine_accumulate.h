// Adds one carrier's samples to the running sums of the modulator.
#pragma once

#include <cstddef>

namespace kal {

// acc[n] = nearest integer (ties to even) to acc[n] + amplitude * sin(phase[n])
// for n < count. `acc` holds whole numbers. The phases lie in [0, 8). The sine
// agrees with the C library's to within an ulp or two, so a sum differs from
// one made with std::sin only when it falls within about 1e-12 of a half.
void accumulateSine(const double* phase, double* acc, std::size_t count, double amplitude);

// The same with std::sin, for machines without AVX2 and FMA and as a yardstick.
void accumulateSineLibm(const double* phase, double* acc, std::size_t count, double amplitude);

}  // namespace kal
