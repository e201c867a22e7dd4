// One whole received picture as measured values: every carrier's picture value
// in every line (the transmitter's Y, mean V or mean U of that carrier's band
// and column pair), with what is known of its noise.
#pragma once

#include <array>
#include <cmath>

#include "formats/picture_signal.h"
#include "receiver/whole/line_solver.h"

namespace kal {

struct PictureValues {
  // [carrier index][line - 1], lines 1..47.
  std::array<std::array<float, kPictureLines>, kCarrierCount> value{};
  // Expected square error of each value, in squared value units.
  std::array<std::array<float, kPictureLines>, kCarrierCount> variance{};
  // Mean signal-to-noise power ratio of each carrier in its transform bin.
  std::array<float, kCarrierCount> snr{};
  // Mean of the carriers' signal-to-noise ratios, dB.
  double quality = 0.0;
  // The channel shift the rest line shows beyond the one removed (Hz): the
  // share kRestReadingGain of it (picture_decoder.h), with the standard error
  // of that figure; NaN when the rest line says nothing.
  double restShiftHz = NAN;
  double restShiftError = NAN;
  // How much longer the decoder took the lines to be than they really are, as
  // a fraction, with its standard error: a line length that is a little off
  // turns every carrier by an angle that grows with its number, which the rest
  // line shows. NaN when the rest line says nothing.
  double lineError = NAN;
  double lineErrorError = NAN;
};

}  // namespace kal
