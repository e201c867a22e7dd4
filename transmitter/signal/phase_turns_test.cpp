#include "transmitter/signal/phase_turns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "transmitter/signal/carrier_phase.h"

namespace kal {
namespace {

using phase_fix::stepOf;

// Carrier frequencies (F = 30k + v) a picture gives: luma 58..93, colour
// differences 10..22, values off the rest frequency by fractions. (Some, such
// as 640, 660 and 1920, meet ties the fixed-point step rounds the other way;
// the modulator's tests cover those.)
const float kFrequencies[] = {295.25f, 300.0f,   451.8f,   527.3f, 659.3f,  1740.0f, 1755.37f,
                              2047.5f, 2400.25f, 2797.97f, 310.7f, 389.13f, 1821.4f, 2213.9f};

TEST(PhaseTurns, EveryTurnFromAKindsPhasesIsThatKindsTurn) {
  // A kind holds for every post-wrap phase from its lo up to the next kind's:
  // the turn made from any of them is the kind's, offset for offset.
  std::mt19937 gen(4);
  for (const float F : kFrequencies) {
    SCOPED_TRACE(testing::Message() << "F " << F);
    std::int64_t p = 0, stepFix = 0;
    ASSERT_TRUE(phase_fix::toFix(0.0f, stepOf(F), p, stepFix));
    phase_turns::LineTurns line;
    ASSERT_TRUE(phase_turns::makeLineTurns(stepFix, line));
    for (int k = 0; k < line.kinds; ++k) {
      const std::int64_t first = line.lo[k] / phase_turns::kWrapGrid;
      const std::int64_t last =
          (k + 1 < line.kinds ? line.lo[k + 1] : line.turns[k].hi + 1) / phase_turns::kWrapGrid - 1;
      // Its ends, where its neighbours' turns begin to differ, and a few
      // between (a kind spans binades where a step rounds alike).
      std::uniform_int_distribution<std::int64_t> any(first, last);
      std::vector<std::int64_t> units = {first, last};
      for (int i = 0; i < 16; ++i) units.push_back(any(gen));
      for (const std::int64_t unit : units) {
        phase_turns::Turn turn;
        ASSERT_TRUE(phase_turns::makeTurn(unit * phase_turns::kWrapGrid, stepFix, turn));
        ASSERT_EQ(turn.steps, line.turns[k].steps) << "kind " << k << " unit " << unit;
        EXPECT_EQ(turn.change, line.turns[k].change);
        EXPECT_TRUE(std::equal(turn.offsets, turn.offsets + turn.steps, line.turns[k].offsets));
      }
    }
  }
}

TEST(PhaseTurns, LinesFollowTheDirectRecurrence) {
  // Whole lines from several starting phases, chained as the modulator chains
  // them; ordinary frequencies must not need the step-by-step fallback.
  for (const int count : {640, 320, 322}) {
    float phi = 0.0f;
    for (int line = 0; line < 3; ++line) {
      for (const float F : kFrequencies) {
        SCOPED_TRACE(testing::Message() << "F " << F << " count " << count << " from " << phi);
        std::vector<float> turns(count + phase_turns::kMaxTurnSteps);
        std::vector<double> direct(count);
        ASSERT_TRUE(phase_turns::makePhases(phi, stepOf(F), count, turns.data()));
        phi = advancePhaseDirect(phi, F, count, direct.data());
        for (int n = 0; n < count; ++n) ASSERT_EQ(double(turns[n]), direct[n]) << "step " << n;
      }
    }
  }
}

}  // namespace
}  // namespace kal
