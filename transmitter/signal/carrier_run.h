// One carrier over one line: the phase recurrence and the sine, added to the
// running sums of the picture period.
#pragma once

#include <cstdint>

namespace kal {

// Advances `phi` over `count` sample pairs at carrier frequency `frequency`
// (F = 30k + v) and sets sums[n] = nearest integer (ties to even) to
// sums[n] + amplitude * sin(phase after step n). Returns the last phase.
// `scratch` holds at least count + 1 doubles.
float synthesiseRun(float phi, float frequency, int count, double* sums, double amplitude, double* scratch);

// The same at amplitude 1200 (the carriers') for sums held as 32-bit whole
// numbers, with the same results. `scratch` holds at least 2 * count + 1
// doubles.
float synthesiseRunWhole(float phi, float frequency, int count, std::int32_t* sums, double* scratch);

}  // namespace kal
