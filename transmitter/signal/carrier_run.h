// One carrier over one line: the phase recurrence and the sine, added to the
// running sums of the picture period.
#pragma once

namespace kal {

namespace phase_turns {
struct TurnsMemory;
}

// Advances `phi` over `count` sample pairs at carrier frequency `frequency`
// (F = 30k + v) and sets sums[n] = nearest integer (ties to even) to
// sums[n] + amplitude * sin(phase after step n). Returns the last phase.
// `scratch` holds at least count + 1 doubles.
float synthesiseRun(float phi, float frequency, int count, double* sums, double amplitude, double* scratch);

// The same at amplitude 1200 (the carriers') for sums held as whole numbers
// in single precision (below 2^16 in size: exact), with the same results. `scratch` holds at least 2 * count + 1
// doubles. `memory` (turns_memory.h; may be null) lets the lines of one
// picture share the work that depends on the frequency alone.
float synthesiseRunWhole(float phi, float frequency, int count, float* sums, double* scratch,
                         phase_turns::TurnsMemory* memory = nullptr);

}  // namespace kal
