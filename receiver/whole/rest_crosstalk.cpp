#include "receiver/whole/rest_crosstalk.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "receiver/carriers/carrier_index.h"

namespace kal {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Index of the carrier d slots above carrier index c, or -1 when none.
int neighbour(int c, int d) {
  const int n = c + d;
  const bool luma = isLumaIndex(c);
  if (luma) return (n >= 0 && n < kLumaCarriers) ? n : -1;
  return (n >= kFirstRedIndex && n < kCarrierCount) ? n : -1;
}

// Sum over i = 0..n-1 of e^(j x i).
std::complex<double> geometric(double x, int n) {
  const std::complex<double> r = std::polar(1.0, x);
  const std::complex<double> den = 1.0 - r;
  if (std::abs(den) < 1e-12) return static_cast<double>(n);
  return (1.0 - std::polar(1.0, x * n)) / den;
}

}  // namespace

double RestCrosstalk::offsetAt(int c, int lineNumber) const {
  return (lineNumber <= 0 || lineNumber > kPictureLines) ? restHz_ : (*lines_)[c][lineNumber - 1];
}

// The carrier's phase at absolute position tau against its phase at the
// picture start, mixed down (its bin's turns included).
double RestCrosstalk::phaseAt(int c, double tau) const {
  const double x = (tau - start_) / line_ + 0.5;  // line boundaries at whole numbers
  const int t = std::clamp(static_cast<int>(std::floor(x)), 0, kPictureLines + 1);
  const double from = start_ + (t == 0 ? 0.0 : (t - 0.5) * line_);
  const double h = integral_[c][t] + offsetAt(c, t) * (tau - from);
  return kTwoPi * (carrierOfIndex(c) * (tau - start_) / kWindowLength + h / kRxSampleRate);
}

void RestCrosstalk::responses(int j, Responses& out) const {
  const double at = start_ + 0.5 * (j + 1) * line_ - kWindowLength / 2;
  const long long first = std::llround(at);
  const double frac = at - static_cast<double>(first);
  for (int c = 0; c < kCarrierCount; ++c) out[c].fill(0.0);
  for (int m = 0; m < kCarrierCount; ++m) {
    // The window in pieces of one line each.
    int n0 = 0;
    while (n0 < kWindowLength) {
      const double tau = static_cast<double>(first + n0);
      const int t = std::clamp(static_cast<int>(std::floor((tau - start_) / line_ + 0.5)), 0, kPictureLines + 1);
      const double end = start_ + (t + 0.5) * line_;
      int n1 = (t == kPictureLines + 1) ? kWindowLength
                                        : std::clamp(static_cast<int>(std::ceil(end - static_cast<double>(first))),
                                                     n0 + 1, kWindowLength);
      const double slope = kTwoPi * (carrierOfIndex(m) / double(kWindowLength) + offsetAt(m, t) / kRxSampleRate);
      const double phase = phaseAt(m, tau);
      for (int d = -kReach; d <= kReach; ++d) {
        const int c = neighbour(m, -d);  // the bin of the carrier d slots below m
        if (c < 0) continue;
        const int k = carrierOfIndex(c);
        const double binTurn = kTwoPi * k / kWindowLength;
        const std::complex<double> head = std::polar(1.0, phase - binTurn * (n0 - frac));
        out[c][d + kReach] += head * geometric(slope - binTurn, n1 - n0);
      }
      n0 = n1;
    }
  }
}

void RestCrosstalk::bias(const PictureWindows& windows, const LineOffsets& lines, double restHz, double start,
                         double line, const LineSolver& solver, std::array<double, kCarrierCount>& out) {
  lines_ = &lines;
  restHz_ = restHz;
  start_ = start;
  line_ = line;
  for (int c = 0; c < kCarrierCount; ++c) {
    integral_[c][0] = 0.0;
    integral_[c][1] = restHz * 0.5 * line;
    for (int t = 1; t <= kPictureLines; ++t) integral_[c][t + 1] = integral_[c][t] + lines[c][t - 1] * line;
  }
  out.fill(0.0);
  // Each end: fit every carrier's phasor to the window wholly on the line
  // beside the rest, then read the edge windows as the model has them.
  for (int end = 0; end < 2; ++end) {
    const int firstWindow = end == 0 ? 0 : kPhaseSteps + 1 - kEdgeWindows;
    const int anchor = end == 0 ? 1 : kPhaseSteps - 1;
    std::array<Responses, kEdgeWindows> r;
    for (int w = 0; w < kEdgeWindows; ++w) responses(firstWindow + w, r[w]);
    const Responses& a = r[anchor - firstWindow];
    const auto& z = windows[anchor].z;
    std::array<std::complex<double>, kCarrierCount> phasor{};
    for (int c = 0; c < kCarrierCount; ++c) phasor[c] = std::complex<double>(z[c]) / a[c][kReach];
    for (int pass = 0; pass < 4; ++pass) {
      std::array<std::complex<double>, kCarrierCount> next;
      for (int c = 0; c < kCarrierCount; ++c) {
        std::complex<double> others = 0.0;
        for (int d = -kReach; d <= kReach; ++d) {
          const int m = neighbour(c, d);
          if (d != 0 && m >= 0) others += a[c][d + kReach] * phasor[m];
        }
        next[c] = (std::complex<double>(z[c]) - others) / a[c][kReach];
      }
      phasor = next;
    }
    std::array<std::array<std::complex<double>, kCarrierCount>, kEdgeWindows> model;
    for (int w = 0; w < kEdgeWindows; ++w) {
      for (int c = 0; c < kCarrierCount; ++c) {
        std::complex<double> s = 0.0;
        for (int d = -kReach; d <= kReach; ++d) {
          const int m = neighbour(c, d);
          if (m >= 0) s += r[w][c][d + kReach] * phasor[m];
        }
        model[w][c] = s;
      }
    }
    const double radiansPerHz = std::numbers::pi * line / kRxSampleRate;
    for (int c = 0; c < kCarrierCount; ++c) {
      std::array<double, kPictureLines> advances;
      for (int t = 0; t < kPictureLines; ++t) advances[t] = lines[c][t] * radiansPerHz;
      const double turn = (carrierOfIndex(c) % 2) ? -1.0 : 1.0;
      for (int w = 1; w < kEdgeWindows; ++w) {
        const int step = firstWindow + w - 1;
        const double read = std::arg(model[w][c] * std::conj(model[w - 1][c]) * turn);
        const double truth = solver.modelStep(step, advances, restHz * radiansPerHz);
        out[c] += solver.restWeight(step) * (read - truth);
      }
    }
  }
}

}  // namespace kal
