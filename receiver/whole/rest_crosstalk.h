// The rest line's advance is read from the few windows that hold half of it,
// and there the line solver's straight-line model of a window is furthest from
// the truth: a window holding two frequencies reads neither exactly, and each
// carrier spreads into its neighbours' bins, the more the further it lies from
// its rest. This works out, from the decoded lines, what those windows would
// read on a clean channel with the shift removed exactly (each carrier of the
// measured strength and phase, the neighbours' spread included), and so how
// far the rest-line solve of each carrier reads beside the truth.
#pragma once

#include <array>
#include <complex>

#include "receiver/carriers/window_phasors.h"
#include "receiver/whole/line_solver.h"

namespace kal {

using PictureWindows = std::array<CarrierPhasors, kPhaseSteps + 1>;

// Each carrier's frequency above the mixer in every line (Hz), lines 1..47.
using LineOffsets = std::array<std::array<double, kPictureLines>, kCarrierCount>;

class RestCrosstalk {
 public:
  // `windows`: the picture's measured windows (window j centred half a line
  // later than window j - 1, window 0 on the boundary between lines 0 and 1);
  // `restHz`: every carrier's rest above the mixer. Gives, per carrier, what
  // LineSolver::solveRest reads beyond the rest's true advance (radians).
  void bias(const PictureWindows& windows, const LineOffsets& lines, double restHz, double start, double line,
            const LineSolver& solver, std::array<double, kCarrierCount>& out);

 private:
  // Windows either end whose steps the rest solve leans on.
  static constexpr int kEdgeWindows = 7;
  // Neighbours either side whose spread is counted.
  static constexpr int kReach = 3;
  static constexpr int kTaps = 2 * kReach + 1;

  // Response of window j's bin of carrier c to each neighbour's unit phasor
  // at the picture start: [c][neighbour c - kReach .. c + kReach].
  using Responses = std::array<std::array<std::complex<double>, kTaps>, kCarrierCount>;
  void responses(int j, Responses& out) const;
  double phaseAt(int c, double tau) const;
  double offsetAt(int c, int lineNumber) const;

  // The picture being worked on.
  const LineOffsets* lines_ = nullptr;
  double restHz_ = 0.0, start_ = 0.0, line_ = 0.0;
  // H(t): the integral of each carrier's offset from the picture start to
  // the start of line t (t = 1..48), in Hz * samples.
  std::array<std::array<double, kPictureLines + 2>, kCarrierCount> integral_{};
};

}  // namespace kal
