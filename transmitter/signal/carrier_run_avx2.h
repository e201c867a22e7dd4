// One carrier over one line with AVX2, a whole turn of the phase at a time
// (phase_turns.h) and the rounded contribution of each sample decided in
// single precision (sine8_float.h). x86-64 only.
#pragma once

namespace kal {

namespace phase_turns {
struct TurnsMemory;
}

inline constexpr int kTurnLineMax = 1024;

// synthesiseRun for lines of up to kTurnLineMax sample pairs at amplitude
// 1200, with the same results, for sums held as whole numbers in single
// precision. The phases
// are checked one by one only for steps that may meet a tie (phase_ties.h);
// lines the turns cannot make, or make wrong, are made step by step here, so
// it declines only lines longer than kTurnLineMax.
// `memory` (may be null) keeps the turns of the steps met for later lines.
bool synthesiseLineAvx2(float& phi, float frequency, int count, float* sums, phase_turns::TurnsMemory* memory);

}  // namespace kal
