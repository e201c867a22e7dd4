// Adds one carrier's samples to the running sums of the modulator.
#pragma once

#include <cstddef>

namespace kal {

// acc[n] = nearest integer (ties to even) to acc[n] + amplitude * sin(phase[n])
// for n < count. `acc` holds whole numbers. The phases lie in [0, 8). The sine
// (sine_poly.h) agrees with the C library's to within an ulp or two, so a sum
// differs from one made with std::sin only when it falls within about 1e-12 of
// a half; it is the same on every machine, with or without vector units.
void accumulateSine(const double* phase, double* acc, std::size_t count, double amplitude);

// The same with std::sin, as a yardstick.
void accumulateSineLibm(const double* phase, double* acc, std::size_t count, double amplitude);

}  // namespace kal
