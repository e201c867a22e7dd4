// Turns the phases of one carrier through one picture into its 47 line values.
// The carrier is measured every half line: windows one line long centred on
// the line boundaries (0..47, none straddles the picture boundary, which lies
// in the middle of the rest line) and windows on the lines themselves (1..47).
// The phase step between two neighbouring windows is half a line's advance of
// the line between their centres, plus a little of the neighbouring line's
// where a window holds two lines (exactly: a window of two half lines reads
// the phase at its centre plus 31.75/128 of the later half line's advance less
// 32.25/128 of the earlier one's). Solving the 94 steps for the 47 advances by
// least squares undoes that blur; the rest line's advance (lines 0 and 48) is
// either given or solved for too, which measures the channel shift.
#pragma once

#include <array>
#include <vector>

#include "formats/picture_signal.h"

namespace kal {

inline constexpr int kPictureLines = kLinesPerPicture - 1;  // 47 lines carry values
inline constexpr int kPhaseSteps = 2 * kPictureLines;       // 94

class LineSolver {
 public:
  LineSolver();

  // Half-line advances of lines 1..47 (radians) from the 94 phase steps, with
  // the rest line's half-line advance `rest` given. Also returns the mean
  // square of what the fit leaves over.
  void solve(const std::array<double, kPhaseSteps>& steps, double rest, std::array<double, kPictureLines>& advances,
             double& residual) const;
  // The rest line's half-line advance alone, solved together with the lines.
  double solveRest(const std::array<double, kPhaseSteps>& steps) const;
  // How much step `step` counts in solve()'s advance of line index t (0..46).
  double lineWeight(int t, int step) const { return solution_[t * kPhaseSteps + step]; }
  // How much step `step` counts in solveRest().
  double restWeight(int step) const { return restRow_[step]; }
  // The step the model expects from these advances and rest.
  double modelStep(int step, const std::array<double, kPictureLines>& advances, double rest) const;
  // The variance of a solved line advance for unit variance of each step.
  double advanceVariance(int line) const { return variance_[line]; }
  // The variance of the solved rest advance for unit variance of each step.
  double restVariance() const { return restVariance_; }

 private:
  // Rows of the solution: lines 1..47 from steps less rest column.
  std::vector<double> solution_;        // 47 x 94
  // Each step involves at most two neighbouring lines, so the normal
  // equations are tridiagonal: their L D L^T factors solve in a few hundred
  // operations instead of a product with the whole solution matrix.
  std::array<double, kPictureLines> diagonal_{};  // D
  std::array<double, kPictureLines> lower_{};     // L below the diagonal (lower_[0] unused)
  std::array<double, kPhaseSteps> restColumn_{};
  std::vector<double> model_;                  // 94 x 47
  std::array<double, kPhaseSteps> restRow_{};  // rest from steps (with the lines free)
  std::array<double, kPictureLines> variance_{};
  double restVariance_ = 0.0;
};

}  // namespace kal
