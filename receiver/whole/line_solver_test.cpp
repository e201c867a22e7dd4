#include "receiver/whole/line_solver.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace kal {
namespace {

// Steps made by the model from known advances come back as those advances,
// with nothing left over; steps with noise give the least-squares answer,
// the same as the whole solution matrix applied to them.
TEST(LineSolver, SolvesTheModelAndAgreesWithTheFullSolution) {
  const LineSolver solver;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> advance(-1.2, 1.2), noise(-0.1, 0.1);
  for (int round = 0; round < 20; ++round) {
    std::array<double, kPictureLines> sent;
    for (double& a : sent) a = advance(random);
    const double rest = advance(random);
    std::array<double, kPhaseSteps> steps, noisy;
    for (int r = 0; r < kPhaseSteps; ++r) {
      steps[r] = solver.modelStep(r, sent, rest);
      noisy[r] = steps[r] + noise(random);
    }
    std::array<double, kPictureLines> got;
    double residual = 1.0;
    solver.solve(steps, rest, got, residual);
    for (int t = 0; t < kPictureLines; ++t) EXPECT_NEAR(got[t], sent[t], 1e-12) << "line " << t;
    EXPECT_LT(residual, 1e-24);
    EXPECT_NEAR(solver.solveRest(steps), rest, 1e-12);

    solver.solve(noisy, rest, got, residual);
    for (int t = 0; t < kPictureLines; ++t) {
      double full = 0.0;
      for (int r = 0; r < kPhaseSteps; ++r) full += solver.lineWeight(t, r) * (noisy[r] - solver.modelStep(r, {}, rest));
      EXPECT_NEAR(got[t], full, 1e-12) << "line " << t;
    }
    EXPECT_GT(residual, 0.0);
  }
}

}  // namespace
}  // namespace kal
