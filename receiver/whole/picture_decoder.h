// Decodes one whole picture period, given where it starts, how long its lines
// are in received samples and the channel shift: measures every carrier every
// half line (windows centred on the line boundaries and on the lines, over the
// analytic signal, free of the carriers' mirror images), solves
// each carrier's line values from the phase steps with a linear discriminator
// (the angle of the step, not its sine), and measures the noise.
#pragma once

#include "receiver/carriers/analytic_samples.h"
#include "receiver/carriers/sample_stream.h"
#include "receiver/carriers/window_phasors.h"
#include "receiver/whole/line_solver.h"
#include "receiver/whole/neighbour_crosstalk.h"
#include "receiver/whole/picture_values.h"
#include "receiver/whole/rest_crosstalk.h"

namespace kal {

// Picture values the mixers centre on: a carrier at this value lands on the
// middle of its bin, so the picture's values lie either side of it.
inline constexpr double kLumaCentreValue = 2.0;
inline constexpr double kColourCentreValue = 2.0;

// The rest line's reading shows only this share of a shift given wrongly: the
// correction for what its windows misread models the rest where the given
// shift puts it, beside lines read where they really are. (Measured over
// pictures and noise: 0.55..0.8 for a shift missed by 1..4 Hz.)
inline constexpr double kRestReadingGain = 0.62;

class PictureDecoder {
 public:
  // `start`: absolute position of the picture boundary before the picture;
  // `line`: received samples per line; `shiftHz`: channel shift to remove. The
  // stream must hold start .. start + 48 * line + 1.
  void decode(const SampleStream& stream, double start, double line, double shiftHz, PictureValues& out);

 private:
  WindowPhasors windows_;
  AnalyticSamples analytic_;
  LineSolver solver_;
  PictureWindows phasors_;
  RestCrosstalk crosstalk_;
  NeighbourCrosstalk neighbours_;
  LineOffsets offsets_;
  RestCrosstalk::StepErrors stepErrors_;
};

}  // namespace kal
