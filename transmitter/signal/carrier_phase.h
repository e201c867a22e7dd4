// The modulator's phase recurrence for a run of sample pairs at one frequency:
//   phi = single(phi + F * 2pi / 19200), then phi = single(phi - 2pi) if phi > 2pi,
// with 2pi the single-precision value and the arithmetic in double. The result
// is exactly that recurrence; it is computed in 64-bit fixed point (the
// single-precision phase always fits) and then checked step by step.
#pragma once

namespace kal {

// Advances `phi` by `count` steps of carrier frequency `frequency` (Hz over
// 1.25, i.e. F = 30k + v) and stores the phase after every step in
// phases[0..count-1]. Returns the last phase.
float AdvancePhase(float phi, float frequency, int count, double* phases);

// The same recurrence in plain floating point, one step after the other.
float AdvancePhaseDirect(float phi, float frequency, int count, double* phases);

}  // namespace kal
