// The rest line's advance is read from the few windows that hold half of it,
// and there the line solver's straight-line model of a window is furthest from
// the truth: a window holding two frequencies reads neither exactly, and every
// carrier spreads into the other carriers' bins, the more the further it lies
// from its rest. This builds, from the decoded lines,
// the signal those windows would hold on a clean channel with the shift
// removed exactly (each carrier of the strength and phase measured beside the
// rest line), measures it the same way, and so finds how far the rest-line
// solve of each carrier reads beside the truth on this picture. Its windows are
// of the analytic signal, as the decoder's are.
#pragma once

#include <array>
#include <complex>
#include <vector>

#include "receiver/carriers/window_phasors.h"
#include "receiver/whole/line_solver.h"

namespace kal {

using PictureWindows = std::array<CarrierPhasors, kPhaseSteps + 1>;

// Each carrier's frequency above the mixer in every line (Hz), lines 1..47.
using LineOffsets = std::array<std::array<double, kPictureLines>, kCarrierCount>;

class RestCrosstalk {
 public:
  // Windows at either end whose steps the rest solve leans on, and the steps
  // between them: steps 0..5 and 88..93.
  static constexpr int kEdgeWindows = 7;
  static constexpr int kEdgeSteps = 2 * (kEdgeWindows - 1);
  static constexpr int edgeStep(int i) {
    return i < kEdgeWindows - 1 ? i : kPhaseSteps - kEdgeSteps + i;
  }
  using StepErrors = std::array<std::array<double, kEdgeSteps>, kCarrierCount>;
  // Lines at either end those windows reach (and a little more).
  static constexpr int kEdgeLines = kEdgeWindows / 2 + 2;

  // `windows`: the picture's measured windows (window j centred half a line
  // later than window j - 1, window 0 on the boundary between lines 0 and 1),
  // mixed down by `mixerHz`; `restHz`: every carrier's rest above the mixer.
  // Gives, per carrier, how far each edge step reads beside what the line
  // solver's model makes of these lines (radians). `again`: the same picture
  // as the last call, with the lines corrected.
  void stepErrors(const PictureWindows& windows, const LineOffsets& lines, double restHz, double mixerHz,
                  double start, double line, const LineSolver& solver, bool again, StepErrors& out);

 private:
  // Passes that match the built carriers to the measured ones.
  static constexpr int kMatchPasses = 3;
  static constexpr int kMatchPassesAgain = 1;

  double phaseAt(int c, double tau) const;
  double offsetAt(int c, int lineNumber) const;
  // Samples [a, b) (counted from from_) of the carriers with phasors `phasor`
  // at the picture start.
  void synthesise(const std::array<std::complex<double>, kCarrierCount>& phasor, int a, int b);

  const LineOffsets* lines_ = nullptr;
  double restHz_ = 0.0, mixerHz_ = 0.0, start_ = 0.0, line_ = 0.0;
  // The carriers' spacing as received: a line's worth of turns per line
  // (37.5 Hz when the two sample clocks agree).
  double spacingHz_ = kCarrierSpacingHz;
  // Each carrier's offset integrated from the picture start to the start of
  // line t (t = 0..48), in Hz * samples.
  std::array<std::array<double, kPictureLines + 2>, kCarrierCount> integral_{};
  long long from_ = 0;  // absolute position of samples_[0]
  // Each carrier's turn per sample at its rest frequency, without offset.
  std::array<std::complex<double>, kCarrierCount> baseTurn_{};
  // Each carrier's phasor at the picture start, as matched at either end.
  std::array<std::array<std::complex<double>, kCarrierCount>, 2> phasors_{};
  AnalyticSamples built_;
  std::vector<std::complex<float>> samples_;
  // Room for the lane sums of a run of samples (eight reals, eight imaginary parts each).
  std::vector<std::array<float, 16>> sums_;
  WindowPhasors windowPhasors_;
};

}  // namespace kal
