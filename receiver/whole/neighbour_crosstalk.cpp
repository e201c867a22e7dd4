#include "receiver/whole/neighbour_crosstalk.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "platform/cpu/vector_dispatch.h"
#include "receiver/carriers/carrier_index.h"
#include "receiver/carriers/phase_angle.h"

namespace kal {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kMax = NeighbourCrosstalk::kMaxCarriers;
using Row = NeighbourCrosstalk::Row;
using LineTurns = NeighbourCrosstalk::LineTurns;

// The arithmetic: a window sums 256 samples; carrier m, o bins off the middle
// of its own bin (x = pi o), is read in the bin d below its own as the sum of
// r^n with r = e^(j 2 pi (o + d) / 256). Over n = 0..127 that sum is
// (r^128 - 1) / (r - 1) with r^128 = (-1)^d e^(j x), and
// 1 / (e^(j y) - 1) = -(1 + j cot(y / 2)) / 2: each half of a window costs one
// cotangent, that of a + b with a = x / 256 (tiny, so tan a = a) and
// b = pi d / 256, whose tangent is kept. A window on a line boundary holds
// the second half continuing from where the first ended. Everything is kept
// times -2.

// One line's turns for `count` carriers of values v: |x| <= 1.3 (a third of a
// bin), where the series below hold to single precision.
KAL_CLONES_AVX2 void lineTurns(const float* v, int count, float centre, float binsPerValue, LineTurns& out) {
  for (int m = 0; m < count; ++m) {
    const float x = static_cast<float>(kPi) * (v[m] - centre) * binsPerValue, x2 = x * x;
    const float cosm1 = -x2 / 2 * (1.0f - x2 / 12 * (1.0f - x2 / 30 * (1.0f - x2 / 56 * (1.0f - x2 / 90))));
    const float sinc = 1.0f - x2 / 6 * (1.0f - x2 / 20 * (1.0f - x2 / 42 * (1.0f - x2 / 72 * (1.0f - x2 / 110))));
    // (cos x - 1) / x and sin x / x, so that the own half needs no division.
    const float cosm1x = -x / 2 * (1.0f - x2 / 12 * (1.0f - x2 / 30 * (1.0f - x2 / 56 * (1.0f - x2 / 90))));
    out.a[m] = x / kWindowLength;
    out.eRe[m] = 1.0f + cosm1;
    out.eIm[m] = x * sinc;
    // (e^(j x) - 1) (1 + j 256 / x)
    out.hRe[m] = cosm1 - kWindowLength * sinc;
    out.hIm[m] = x * sinc + kWindowLength * cosm1x;
  }
}

// Window of lines t1 and t2 (alike for a window on a line): every carrier's
// reading `in` spread into the bins d = 1..reach either side, taken off `out`
// (which starts as the measured window). `turnRe/Im[d]`: the bins' turn for
// the window's start, e^(-j 2 pi d frac / 256).
KAL_CLONES_AVX2 void spread(const LineTurns& l1, const LineTurns& l2, const Row& in, int count, int reach,
                            const float* tanB, const float* turnRe, const float* turnIm, Row& out) {
  alignas(32) float eRe[kMax], eIm[kMax], fRe[kMax], fIm[kMax], rRe[kMax], rIm[kMax];
  for (int m = 0; m < count; ++m) {
    // The window's own sum: first half plus e^(j x1) times the second.
    const float ownRe = l1.hRe[m] + l1.eRe[m] * l2.hRe[m] - l1.eIm[m] * l2.hIm[m];
    const float ownIm = l1.hIm[m] + l1.eRe[m] * l2.hIm[m] + l1.eIm[m] * l2.hRe[m];
    const float norm = 1.0f / (ownRe * ownRe + ownIm * ownIm);
    rRe[m] = (in.re[m] * ownRe + in.im[m] * ownIm) * norm;
    rIm[m] = (in.im[m] * ownRe - in.re[m] * ownIm) * norm;
    eRe[m] = l1.eRe[m];
    eIm[m] = l1.eIm[m];
    fRe[m] = l1.eRe[m] * l2.eRe[m] - l1.eIm[m] * l2.eIm[m];
    fIm[m] = l1.eRe[m] * l2.eIm[m] + l1.eIm[m] * l2.eRe[m];
  }
  for (int d = -reach; d <= reach; ++d) {
    if (d == 0) continue;
    const float tb = tanB[d], sigma = (d % 2) ? -1.0f : 1.0f, tr = turnRe[d], ti = turnIm[d];
    const int from = std::max(0, d), to = std::min(count, count + d);
    float* __restrict re = out.re - d;
    float* __restrict im = out.im - d;
    for (int m = from; m < to; ++m) {
      const float c1 = (1.0f - l1.a[m] * tb) / (l1.a[m] + tb);
      const float c2 = (1.0f - l2.a[m] * tb) / (l2.a[m] + tb);
      // (s e1 - 1)(1 + j c1) + s e1 (s e2 - 1)(1 + j c2), s = (-1)^d
      const float x = sigma * (c1 - c2);
      const float innerRe = x * eRe[m] - c1 + c2 * fRe[m];
      const float innerIm = x * eIm[m] + c2 * fIm[m];
      const float sRe = fRe[m] - 1.0f - innerIm, sIm = fIm[m] + innerRe;
      const float pRe = sRe * rRe[m] - sIm * rIm[m], pIm = sRe * rIm[m] + sIm * rRe[m];
      re[m] -= pRe * tr - pIm * ti;
      im[m] -= pRe * ti + pIm * tr;
    }
  }
}

}  // namespace

void NeighbourCrosstalk::undo(const PictureWindows& windows, double start, double line, double centre,
                              const LineSolver& solver, int first, int last, int reachWanted,
                              PictureValues& values) {
  const int count = std::min(last - first + 1, kMaxCarriers);
  const int reach = std::min(reachWanted, count - 1);
  const double radiansPerValue = kPi * kHzPerValue * line / kRxSampleRate;
  // A carrier's offset from the middle of its bin, in bins, per value.
  const float binsPerValue = static_cast<float>(kHzPerValue * kWindowLength / kRxSampleRate);
  measured_.resize(kPhaseSteps + 1);
  cleaned_.resize(kPhaseSteps + 1);
  lines_.resize(kLinesPerPicture + 1);
  for (int j = 0; j <= kPhaseSteps; ++j) {
    for (int i = 0; i < count; ++i) {
      measured_[j].re[i] = windows[j].z[first + i].real();
      measured_[j].im[i] = windows[j].z[first + i].imag();
    }
  }
  cleaned_.resize(kPhaseSteps + 1);
  next_.resize(kPhaseSteps + 1);
  float tanBuffer[2 * kMax], turnReBuffer[2 * kMax], turnImBuffer[2 * kMax];
  float* tanB = tanBuffer + kMax;
  float* turnRe = turnReBuffer + kMax;
  float* turnIm = turnImBuffer + kMax;
  for (int d = -reach; d <= reach; ++d) tanB[d] = static_cast<float>(std::tan(kPi * d / kWindowLength));
  // The rest line, and every line's values.
  alignas(32) float rest[kMax] = {};
  alignas(32) float v[kMax];

  for (int pass = 0; pass < kPasses; ++pass) {
    lineTurns(rest, count, static_cast<float>(centre), binsPerValue, lines_[0]);
    lines_[kLinesPerPicture] = lines_[0];
    for (int t = 1; t <= kPictureLines; ++t) {
      for (int i = 0; i < count; ++i) v[i] = values.value[first + i][t - 1];
      lineTurns(v, count, static_cast<float>(centre), binsPerValue, lines_[t]);
    }
    for (int j = 0; j <= kPhaseSteps; ++j) {
      // Window j starts a fraction of a sample off, for which the measure
      // turned each bin: a neighbour's share turns by the difference.
      const double s = start + 0.5 * (j + 1) * line - kWindowLength / 2;
      const double frac = s - std::round(s);
      const std::complex<double> step = std::polar(1.0, -2.0 * kPi * frac / kWindowLength);
      std::complex<double> up = 1.0;
      for (int d = 1; d <= reach; ++d) {
        up *= step;
        turnRe[d] = turnRe[-d] = static_cast<float>(up.real());
        turnIm[d] = static_cast<float>(up.imag());
        turnIm[-d] = -turnIm[d];
      }
      // Windows on a line hold one line; windows on a boundary the lines
      // either side, half each.
      const int t1 = j / 2 + (j % 2), t2 = j / 2 + 1;
      // The first pass spreads the readings as measured.
      next_[j] = measured_[j];
      spread(lines_[t1], lines_[t2], pass == 0 ? measured_[j] : cleaned_[j], count, reach, tanB, turnRe, turnIm,
             next_[j]);
    }
    std::swap(cleaned_, next_);
    // The values again from the cleaned windows.
    for (int i = 0; i < count; ++i) {
      const double turn = (carrierOfIndex(first + i) % 2) ? -1.0 : 1.0;
      std::array<double, kPhaseSteps> steps;
      for (int j = 1; j <= kPhaseSteps; ++j) {
        const std::complex<double> a(cleaned_[j].re[i], cleaned_[j].im[i]);
        const std::complex<double> b(cleaned_[j - 1].re[i], cleaned_[j - 1].im[i]);
        steps[j - 1] = phaseAngle(a * std::conj(b) * turn);
      }
      std::array<double, kPictureLines> advances;
      double residual = 0.0;
      solver.solve(steps, -centre * radiansPerValue, advances, residual);
      for (int t = 0; t < kPictureLines; ++t) {
        values.value[first + i][t] = static_cast<float>(centre + advances[t] / radiansPerValue);
      }
    }
  }
}

}  // namespace kal
