// The turns of the lines of one picture kept for the lines after them.
#pragma once

#include <cstdint>

#include "transmitter/signal/phase_turns.h"

namespace kal::phase_turns {

// The turns of the steps a picture's lines have met, kept for the lines that
// meet them again: a picture's even areas give many lines of a carrier the
// same frequency. A few slots, chosen by the step.
struct TurnsMemory {
  static constexpr int kSlotBits = 3;
  static constexpr int kSlots = 1 << kSlotBits;
  std::int64_t step[kSlots] = {};  // 0 for an empty slot: no step is 0
  bool made[kSlots] = {};
  LineTurns turns[kSlots];

  static int slotOf(std::int64_t stepFix) {
    return static_cast<int>((static_cast<std::uint64_t>(stepFix) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
  }

  __attribute__((always_inline)) const LineTurns* turnsOf(std::int64_t stepFix) {
    const int slot = slotOf(stepFix);
    if (step[slot] != stepFix) {
      step[slot] = stepFix;
      made[slot] = makeLineTurns(stepFix, turns[slot]);
    }
    return made[slot] ? &turns[slot] : nullptr;
  }
};

}  // namespace kal::phase_turns
