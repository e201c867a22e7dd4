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
// reading `in` spread into the bins up to `reach` away either side, taken off
// `out` (which starts as the measured window). The tables are indexed by
// k - m + kMax for carrier m spreading into bin k (d = m - k): the tangent of
// pi d / 256, (-1)^d, the bins' turn for the window's start
// e^(-j 2 pi d frac / 256), and whether bin k takes it at all. Bins are taken
// eight at a time, up to `padded` (the arrays hold that many).
// `OneLine`: the window holds one line (l1 and l2 alike), whose second half's
// cotangent is then the first's, worked out once.
template <bool OneLine>
[[gnu::always_inline]] inline void spreadLines(const LineTurns& l1, const LineTurns& l2, const Row& in, int count,
                                               int padded, const float* tanB, const float* sign, const float* turnRe,
                                               const float* turnIm, const float* use, Row& out) {
  alignas(32) float rRe[kMax], rIm[kMax];
  for (int m = 0; m < count; ++m) {
    // The window's own sum: first half plus e^(j x1) times the second.
    const float ownRe = l1.hRe[m] + l1.eRe[m] * l2.hRe[m] - l1.eIm[m] * l2.hIm[m];
    const float ownIm = l1.hIm[m] + l1.eRe[m] * l2.hIm[m] + l1.eIm[m] * l2.hRe[m];
    const float norm = 1.0f / (ownRe * ownRe + ownIm * ownIm);
    rRe[m] = (in.re[m] * ownRe + in.im[m] * ownIm) * norm;
    rIm[m] = (in.im[m] * ownRe - in.re[m] * ownIm) * norm;
  }
  alignas(32) float accRe[kMax + 8] = {}, accIm[kMax + 8] = {};
  for (int m = 0; m < count; ++m) {
    const float a1 = l1.a[m], a2 = l2.a[m], eRe = l1.eRe[m], eIm = l1.eIm[m];
    const float fRe = l1.eRe[m] * l2.eRe[m] - l1.eIm[m] * l2.eIm[m];
    const float fIm = l1.eRe[m] * l2.eIm[m] + l1.eIm[m] * l2.eRe[m];
    const float rr = rRe[m], ri = rIm[m];
    const int at = kMax - m;
    for (int k0 = 0; k0 < padded; k0 += 8) {
      for (int l = 0; l < 8; ++l) {
        const int k = k0 + l, i = at + k;
        const float tb = tanB[i];
        const float c1 = (1.0f - a1 * tb) / (a1 + tb);
        const float c2 = OneLine ? c1 : (1.0f - a2 * tb) / (a2 + tb);
        // (s e1 - 1)(1 + j c1) + s e1 (s e2 - 1)(1 + j c2), s = (-1)^d
        const float x = sign[i] * (c1 - c2);
        const float innerRe = x * eRe - c1 + c2 * fRe;
        const float innerIm = x * eIm + c2 * fIm;
        const float sRe = fRe - 1.0f - innerIm, sIm = fIm + innerRe;
        const float pRe = (sRe * rr - sIm * ri) * use[i], pIm = (sRe * ri + sIm * rr) * use[i];
        accRe[k] += pRe * turnRe[i] - pIm * turnIm[i];
        accIm[k] += pRe * turnIm[i] + pIm * turnRe[i];
      }
    }
  }
  for (int k = 0; k < count; ++k) {
    out.re[k] -= accRe[k];
    out.im[k] -= accIm[k];
  }
}

KAL_CLONES_AVX2 void spread(const LineTurns& l1, const LineTurns& l2, const Row& in, int count, int padded,
                            const float* tanB, const float* sign, const float* turnRe, const float* turnIm,
                            const float* use, Row& out) {
  if (&l1 == &l2) {
    spreadLines<true>(l1, l2, in, count, padded, tanB, sign, turnRe, turnIm, use, out);
  } else {
    spreadLines<false>(l1, l2, in, count, padded, tanB, sign, turnRe, turnIm, use, out);
  }
}

}  // namespace

void NeighbourCrosstalk::undo(const PictureWindows& windows, double start, double line, double centre,
                              const LineSolver& solver, int first, int last, PictureValues& values) {
  const int count = std::min(last - first + 1, kMaxCarriers);
  const int reach = count - 1;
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
  next_.resize(kPhaseSteps + 1);
  // Tables over k - m + kMax (see spread); bins beyond `count` up to
  // `padded` take nothing.
  const int padded = (count + 7) / 8 * 8;
  constexpr int kTable = 2 * kMax + 8;
  alignas(32) float tanB[kTable], sign[kTable], use[kTable], turnRe[kTable], turnIm[kTable];
  for (int i = 0; i < kTable; ++i) {
    const int d = kMax - i;  // m - k
    const bool takes = d != 0 && std::abs(d) <= reach;
    tanB[i] = takes ? static_cast<float>(std::tan(kPi * d / kWindowLength)) : 1.0f;
    sign[i] = (d % 2) ? -1.0f : 1.0f;
    use[i] = takes ? 1.0f : 0.0f;
  }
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
      turnRe[kMax] = 1.0f;
      turnIm[kMax] = 0.0f;
      for (int d = 1; d <= kMax; ++d) {
        up *= step;
        turnRe[kMax - d] = static_cast<float>(up.real());
        turnIm[kMax - d] = static_cast<float>(up.imag());
        if (kMax + d < kTable) {
          turnRe[kMax + d] = static_cast<float>(up.real());
          turnIm[kMax + d] = -static_cast<float>(up.imag());
        }
      }
      // Windows on a line hold one line; windows on a boundary the lines
      // either side, half each.
      const int t1 = j / 2 + (j % 2), t2 = j / 2 + 1;
      // The first pass spreads the readings as measured.
      next_[j] = measured_[j];
      spread(lines_[t1], lines_[t2], pass == 0 ? measured_[j] : cleaned_[j], count, padded, tanB, sign, turnRe,
             turnIm, use, next_[j]);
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
