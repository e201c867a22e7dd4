#include "receiver/whole/picture_decoder.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "receiver/carriers/carrier_index.h"
#include "receiver/carriers/phase_angle.h"

namespace kal {
namespace {

// Whether a turn growing with the carrier number, as a line length a little
// off gives, is taken out of the values at once. The rest line measures it too
// coarsely on most pictures (the carriers' crosstalk where every carrier
// leaves or enters its rest), so the picture clock measures the line length.
constexpr bool kUndoLineTurn = false;

// Share of a bin's noise power two windows half a line apart have in common.
constexpr double kSharedNoise = 0.5;

// Rounds of correcting the rest line's reading for what its windows misread.
constexpr int kCrosstalkPasses = 3;

// The rest reading's scatter against the spread of the carriers' readings
// about their straight line, in hertz: the carriers' disagreement overstates
// it, the more so the noisier the picture (by 2.5 times at 6 dB, 1.6 times at
// 30 dB), and what the picture's content leaves in the reading adds some
// 0.3 Hz however clean the channel. Measured over pictures, shifts and noise
// draws from 6 to 30 dB.
constexpr double kRestErrorScale = 0.61;
constexpr double kRestErrorPower = 0.8;
constexpr double kRestContentError = 0.3;

double centreValue(int i) { return isLumaIndex(i) ? kLumaCentreValue : kColourCentreValue; }

}  // namespace

void PictureDecoder::decode(const SampleStream& stream, double start, double line, double shiftHz, PictureValues& out) {
  const double lumaMixer = shiftHz + kHzPerValue * kLumaCentreValue;
  const double colourMixer = shiftHz + kHzPerValue * kColourCentreValue;
  // Window j is centred half a line later than window j - 1, the first on the
  // boundary between lines 0 and 1.
  auto windowStart = [&](int j) { return start + 0.5 * (j + 1) * line - kWindowLength / 2; };
  analytic_.fill(stream, static_cast<long long>(std::floor(windowStart(0))) - 2,
                 static_cast<long long>(std::ceil(windowStart(kPhaseSteps))) + kWindowLength + 2);
  for (int j = 0; j <= kPhaseSteps; ++j) windows_.measure(analytic_, windowStart(j), lumaMixer, colourMixer, phasors_[j]);
  double noise = 0.0;
  for (const CarrierPhasors& p : phasors_) noise += p.noise;
  noise = std::max(noise / phasors_.size(), 1e-30);

  // Radians of half-line advance per unit of picture value.
  const double radiansPerValue = std::numbers::pi * kHzPerValue * line / kRxSampleRate;
  std::array<double, kCarrierCount> rests{}, restWeights{};
  double snrDb = 0.0;
  for (int c = 0; c < kCarrierCount; ++c) {
    const int k = carrierOfIndex(c);
    const std::complex<double> turn = (k % 2) ? -1.0 : 1.0;  // k half turns per half line
    std::array<double, kPhaseSteps> steps;
    for (int j = 1; j <= kPhaseSteps; ++j) {
      const std::complex<double> a =
          std::complex<double>(phasors_[j].z[c]) * std::conj(std::complex<double>(phasors_[j - 1].z[c])) * turn;
      steps[j - 1] = phaseAngle(a);
    }
    // Neighbouring windows share half their samples, so their noise is
    // correlated: half a bin's noise power adds to the product, along the
    // real axis once the carrier's turn is taken out, and pulls every step
    // towards zero. The values keep that pull (it tames their noise); the
    // rest line's reading, taken from the steps at either end, is freed of it.
    double restPull = 0.0;
    for (int i = 0; i < RestCrosstalk::kEdgeSteps; ++i) {
      const int j = RestCrosstalk::edgeStep(i) + 1;
      const std::complex<double> a =
          std::complex<double>(phasors_[j].z[c]) * std::conj(std::complex<double>(phasors_[j - 1].z[c])) * turn -
          kSharedNoise * 0.5 * (phasors_[j].noise + phasors_[j - 1].noise);
      restPull += solver_.restWeight(j - 1) * (phaseAngle(a) - steps[j - 1]);
    }
    const double centre = centreValue(c);
    const double rest = -centre * radiansPerValue;
    std::array<double, kPictureLines> advances;
    double residual = 0.0;
    solver_.solve(steps, rest, advances, residual);
    // Each step's noise, from what the fit leaves over (47 of 94 degrees of
    // freedom are used by the lines).
    const double stepVariance = residual * 2.0 + 1e-9;

    double power = 0.0;
    for (int t = 1; t <= kPictureLines; ++t) power += std::norm(phasors_[2 * t - 1].z[c]);
    const double carrierSnr = std::max(power / kPictureLines / noise - 1.0, 1e-3);
    out.snr[c] = static_cast<float>(carrierSnr);
    snrDb += std::clamp(10.0 * std::log10(carrierSnr), -10.0, 60.0);

    // Each window's share of the phase noise of the lines it reaches, from its
    // carrier power against the empty bins (a faded line is noisier).
    std::array<double, kPhaseSteps + 1> windowNoise;
    for (int j = 0; j <= kPhaseSteps; ++j) {
      const double snr = std::max(std::norm(phasors_[j].z[c]) / noise - 1.0, 1e-2);
      windowNoise[j] = 0.5 / snr;
    }
    for (int t = 0; t < kPictureLines; ++t) {
      offsets_[c][t] = advances[t] / radiansPerValue * kHzPerValue;
      out.value[c][t] = static_cast<float>(centre + advances[t] / radiansPerValue);
      // The phase noise of the windows around the line.
      double phaseVariance = 0.0;
      for (int j = 2 * t; j <= 2 * t + 2; ++j) phaseVariance += windowNoise[j];
      phaseVariance /= 3.0;
      out.variance[c][t] = static_cast<float>(std::min(2.0 * phaseVariance, 10.0) * solver_.advanceVariance(t) /
                                              (radiansPerValue * radiansPerValue));
    }
    // What the rest line says of the shift.
    rests[c] = solver_.solveRest(steps) + restPull - rest;
    restWeights[c] = 1.0 / (stepVariance * solver_.restVariance());
  }
  out.quality = snrDb / kCarrierCount;
  // The colour carriers' values again, the spread of every other colour
  // carrier into their bins undone. (The luma carriers gain too, but their
  // three times as many pairs cost more than the receiver can spare.)
  neighbours_.undo(phasors_, start, line, kColourCentreValue, solver_, kFirstRedIndex, kCarrierCount - 1, out);
  // What the windows beside the rest line misread on this picture: the edge
  // steps' errors, worked out from the lines there, correct those lines,
  // which give the errors again. Only the rest line's reading takes them.
  const LineOffsets first = offsets_;
  const double hzPerRadian = kHzPerValue / radiansPerValue;
  for (int pass = 0; pass < kCrosstalkPasses; ++pass) {
    crosstalk_.stepErrors(phasors_, offsets_, -kColourCentreValue * kHzPerValue, lumaMixer, start, line, solver_,
                          pass > 0, stepErrors_);
    if (pass + 1 == kCrosstalkPasses) break;
    for (int c = 0; c < kCarrierCount; ++c) {
      for (int t = 0; t < kPictureLines; ++t) {
        if (t == RestCrosstalk::kEdgeLines) t = kPictureLines - RestCrosstalk::kEdgeLines;
        double fix = 0.0;
        for (int i = 0; i < RestCrosstalk::kEdgeSteps; ++i) {
          fix += solver_.lineWeight(t, RestCrosstalk::edgeStep(i)) * stepErrors_[c][i];
        }
        offsets_[c][t] = first[c][t] - fix * hzPerRadian;
      }
    }
  }
  for (int c = 0; c < kCarrierCount; ++c) {
    double fix = 0.0;
    for (int i = 0; i < RestCrosstalk::kEdgeSteps; ++i) {
      fix += solver_.restWeight(RestCrosstalk::edgeStep(i)) * stepErrors_[c][i];
    }
    rests[c] -= fix;
  }

  // The rest line's advance, beyond the expected one, of carrier k is
  // a + b k: a from the channel shift left over, b from a line length that is
  // a little off (k turns per line, each off by that fraction). A weighted
  // straight line through the carriers, leaving out those far off it.
  std::array<bool, kCarrierCount> use;
  use.fill(true);
  double a = 0.0, b = 0.0, varA = 0.0, varB = 0.0;
  bool fitted = false;
  for (int pass = 0; pass < 3; ++pass) {
    double sw = 0, sk = 0, sy = 0, skk = 0, sky = 0;
    int used = 0;
    for (int c = 0; c < kCarrierCount; ++c) {
      if (!use[c]) continue;
      const double w = restWeights[c], k = carrierOfIndex(c), y = rests[c];
      sw += w;
      sk += w * k;
      sy += w * y;
      skk += w * k * k;
      sky += w * k * y;
      ++used;
    }
    const double d = sw * skk - sk * sk;
    if (used < 8 || d <= 0.0) {
      fitted = false;
      break;
    }
    b = (sw * sky - sk * sy) / d;
    a = (sy - b * sk) / sw;
    // Scale the variances by how well the carriers agree with the line.
    double chi = 0.0;
    for (int c = 0; c < kCarrierCount; ++c) {
      if (!use[c]) continue;
      const double e = rests[c] - a - b * carrierOfIndex(c);
      chi += restWeights[c] * e * e;
    }
    const double scale = std::max(chi / (used - 2), 1e-6);
    varB = scale * sw / d;
    varA = scale * skk / d;
    fitted = true;
    for (int c = 0; c < kCarrierCount; ++c) {
      const double e = rests[c] - a - b * carrierOfIndex(c);
      use[c] = restWeights[c] * e * e < 9.0 * scale;
    }
  }
  if (!fitted) {
    out.restShiftHz = out.restShiftError = out.lineError = out.lineErrorError = NAN;
    return;
  }
  // The shift at the middle of the carriers, and the line length.
  const double kMid = 0.5 * (kRedFirstCarrier + kLumaLastCarrier);
  out.restShiftHz = (a + b * kMid) / radiansPerValue * kHzPerValue;
  const double spread = std::sqrt(varA + kMid * kMid * varB) / radiansPerValue * kHzPerValue;
  out.restShiftError = std::hypot(kRestErrorScale * std::pow(spread, kRestErrorPower), kRestContentError);
  out.lineError = b / std::numbers::pi;
  out.lineErrorError = std::sqrt(varB) / std::numbers::pi;
  // Undo the turn of the line length at once, as far as it stands out of the noise.
  const double keep = kUndoLineTurn ? b * b / (b * b + varB) : 0.0;
  for (int c = 0; c < kCarrierCount; ++c) {
    const double fix = keep * b * carrierOfIndex(c) / radiansPerValue;
    for (int t = 0; t < kPictureLines; ++t) out.value[c][t] -= static_cast<float>(fix);
  }
}

}  // namespace kal
