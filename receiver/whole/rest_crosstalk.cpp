#include "receiver/whole/rest_crosstalk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/cpu/vector_dispatch.h"
#include "receiver/carriers/carrier_index.h"
#include "receiver/carriers/phase_angle.h"

namespace kal {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// e^(j x) for the small angles of a few hertz over a sample or two.
std::complex<double> smallTurn(double x) {
  const double x2 = x * x;
  return {1.0 - x2 / 2.0 * (1.0 - x2 / 12.0), x * (1.0 - x2 / 6.0 * (1.0 - x2 / 20.0))};
}

// The carriers padded to whole groups of eight (the padding stays silent).
constexpr int kLanes = 8;
constexpr int kPadded = (kCarrierCount + kLanes - 1) / kLanes * kLanes;
using Lanes = std::array<float, kPadded>;
using Lanes8 = float __attribute__((vector_size(32)));
using Lanes4 = float __attribute__((vector_size(16)));

// Carrier groups [first, first + G) turned `count` samples on, each sample's
// carriers added lane by lane onto its 2 kLanes sums (real parts, then
// imaginary parts). A few groups at a time keep their phasors in registers;
// every lane still adds its groups in order, so the sums come out alike.
// `First`: the sums start from zero.
template <int G, bool First>
[[gnu::always_inline]] inline void turnGroups(float* wr, float* wi, const float* tr, const float* ti, int first,
                                              float* sums, int count) {
  Lanes8 r[G], m[G], a[G], b[G];
  for (int g = 0; g < G; ++g) {
    const int c = (first + g) * kLanes;
    std::memcpy(&r[g], wr + c, sizeof(Lanes8));
    std::memcpy(&m[g], wi + c, sizeof(Lanes8));
    std::memcpy(&a[g], tr + c, sizeof(Lanes8));
    std::memcpy(&b[g], ti + c, sizeof(Lanes8));
  }
  for (int i = 0; i < count; ++i) {
    Lanes8 acc = {}, accI = {};
    if constexpr (!First) {
      std::memcpy(&acc, sums + 2 * kLanes * i, sizeof acc);
      std::memcpy(&accI, sums + 2 * kLanes * i + kLanes, sizeof accI);
    }
    for (int g = 0; g < G; ++g) {
      acc += r[g];
      accI += m[g];
    }
    std::memcpy(sums + 2 * kLanes * i, &acc, sizeof acc);
    std::memcpy(sums + 2 * kLanes * i + kLanes, &accI, sizeof accI);
    for (int g = 0; g < G; ++g) {
      const Lanes8 x = r[g], y = m[g];
      r[g] = x * a[g] - y * b[g];
      m[g] = x * b[g] + y * a[g];
    }
  }
  for (int g = 0; g < G; ++g) {
    const int c = (first + g) * kLanes;
    std::memcpy(wr + c, &r[g], sizeof(Lanes8));
    std::memcpy(wi + c, &m[g], sizeof(Lanes8));
  }
}

// Analytic samples out[0..count) of the carriers w, each turned by t every sample.
// Eight partial sums in a fixed order, so every machine adds alike. `sums`:
// room for 2 kLanes floats a sample.
KAL_CLONES_AVX2 void turnAndSum(Lanes& wrIo, Lanes& wiIo, const Lanes& trIn, const Lanes& tiIn,
                                std::complex<float>* out, int count, float* sums) {
  constexpr int kGroups = kPadded / kLanes;
  constexpr int kFirstBlock = kGroups < 4 ? kGroups : 4;
  turnGroups<kFirstBlock, true>(wrIo.data(), wiIo.data(), trIn.data(), tiIn.data(), 0, sums, count);
  if constexpr (kGroups > kFirstBlock) {
    turnGroups<kGroups - kFirstBlock, false>(wrIo.data(), wiIo.data(), trIn.data(), tiIn.data(), kFirstBlock, sums, count);
  }
  for (int i = 0; i < count; ++i) {
    Lanes8 acc, accI;
    std::memcpy(&acc, sums + 2 * kLanes * i, sizeof acc);
    std::memcpy(&accI, sums + 2 * kLanes * i + kLanes, sizeof accI);
    // The analytic signal of twice the real parts: twice the sum itself, each
    // part summed as ((a0 + a4) + (a1 + a5)) + ((a2 + a6) + (a3 + a7)), both
    // parts side by side.
    const Lanes4 x = __builtin_shufflevector(acc, acc, 0, 1, 2, 3) + __builtin_shufflevector(acc, acc, 4, 5, 6, 7);
    const Lanes4 y = __builtin_shufflevector(accI, accI, 0, 1, 2, 3) + __builtin_shufflevector(accI, accI, 4, 5, 6, 7);
    const Lanes4 pairs = __builtin_shufflevector(x, y, 0, 2, 4, 6) + __builtin_shufflevector(x, y, 1, 3, 5, 7);
    out[i] = {2.0f * (pairs[0] + pairs[1]), 2.0f * (pairs[2] + pairs[3])};
  }
}

int lineOf(double tau, double start, double line) {
  return std::clamp(static_cast<int>(std::floor((tau - start) / line + 0.5)), 0, kPictureLines + 1);
}

}  // namespace

double RestCrosstalk::offsetAt(int c, int lineNumber) const {
  return (lineNumber <= 0 || lineNumber > kPictureLines) ? restHz_ : (*lines_)[c][lineNumber - 1];
}

// The carrier's phase at absolute position tau against its phase at the
// picture start, before mixing down.
double RestCrosstalk::phaseAt(int c, double tau) const {
  const int t = lineOf(tau, start_, line_);
  const double from = start_ + (t == 0 ? 0.0 : (t - 0.5) * line_);
  const double h = integral_[c][t] + offsetAt(c, t) * (tau - from);
  const double turns = carrierOfIndex(c) * spacingHz_ * (tau - start_) + mixerHz_ * tau + h;
  return kTwoPi * turns / kRxSampleRate;
}

void RestCrosstalk::synthesise(const std::array<std::complex<double>, kCarrierCount>& phasor, int a, int b) {
  // Each carrier turned by its phasor, a steady turn per sample within a
  // line; at a line boundary between two samples the turn changes there. The
  // carriers are the inner loop, so the turns of all of them go side by side.
  alignas(32) Lanes wr{}, wi{}, tr{}, ti{};
  std::array<double, kCarrierCount> offset{};
  const double tau0 = static_cast<double>(from_ + a);
  for (int c = 0; c < kCarrierCount; ++c) {
    const std::complex<double> w = phasor[c] * std::polar(1.0, phaseAt(c, tau0));
    wr[c] = static_cast<float>(w.real());
    wi[c] = static_cast<float>(w.imag());
  }
  int i = a;
  int last = -1;  // the line of the samples before
  while (i < b) {
    const double tau = static_cast<double>(from_ + i);
    const int t = lineOf(tau, start_, line_);
    const double end = start_ + (t + 0.5) * line_;
    const int stop =
        t == kPictureLines + 1 ? b : std::clamp(static_cast<int>(std::ceil(end - static_cast<double>(from_))), i + 1, b);
    // Past the boundary, the last step turned at the old line's rate.
    const double past = last < 0 ? 0.0 : tau - (start_ + (t - 0.5) * line_);
    for (int c = 0; c < kCarrierCount; ++c) {
      const double now = offsetAt(c, t);
      if (last >= 0) {
        const std::complex<double> w =
            std::complex<double>(wr[c], wi[c]) * smallTurn(kTwoPi * (now - offset[c]) * past / kRxSampleRate);
        wr[c] = static_cast<float>(w.real());
        wi[c] = static_cast<float>(w.imag());
      }
      offset[c] = now;
      const std::complex<double> turn = baseTurn_[c] * smallTurn(kTwoPi * now / kRxSampleRate);
      tr[c] = static_cast<float>(turn.real());
      ti[c] = static_cast<float>(turn.imag());
    }
    sums_.resize(static_cast<std::size_t>(stop - i));
    turnAndSum(wr, wi, tr, ti, samples_.data() + i, stop - i, sums_.data()->data());
    i = stop;
    last = t;
  }
}

void RestCrosstalk::stepErrors(const PictureWindows& windows, const LineOffsets& lines, double restHz,
                               double mixerHz, double start, double line, const LineSolver& solver, bool again,
                               StepErrors& out) {
  lines_ = &lines;
  restHz_ = restHz;
  mixerHz_ = mixerHz;
  start_ = start;
  line_ = line;
  spacingHz_ = kRxSampleRate / line;
  for (int c = 0; c < kCarrierCount; ++c) {
    integral_[c][0] = 0.0;
    integral_[c][1] = restHz * 0.5 * line;
    for (int t = 1; t <= kPictureLines; ++t) integral_[c][t + 1] = integral_[c][t] + lines[c][t - 1] * line;
  }
  for (int c = 0; c < kCarrierCount; ++c) {
    baseTurn_[c] = std::polar(1.0, kTwoPi * (carrierOfIndex(c) * spacingHz_ + mixerHz) / kRxSampleRate);
  }
  const double radiansPerHz = std::numbers::pi * line / kRxSampleRate;
  for (int end = 0; end < 2; ++end) {
    const int firstWindow = end == 0 ? 0 : kPhaseSteps + 1 - kEdgeWindows;
    const int anchor = end == 0 ? 1 : kPhaseSteps - 1;
    auto windowStart = [&](int j) { return start + 0.5 * (j + 1) * line - kWindowLength / 2; };
    const long long from = static_cast<long long>(std::floor(windowStart(firstWindow))) - 2;
    const int n = static_cast<int>(std::ceil(windowStart(firstWindow + kEdgeWindows - 1))) + kWindowLength + 4 - from;
    from_ = from;
    samples_.assign(n, {});
    const int anchorFrom = static_cast<int>(std::floor(windowStart(anchor)) - from) - 1;
    const int anchorTo = std::min(n, anchorFrom + kWindowLength + 3);

    // Each carrier's phasor, matched to the window on the line beside the
    // rest: first its own bin alone, then the spread of the others undone.
    // Again on the same picture, the phasors of the last time are close.
    std::array<std::complex<double>, kCarrierCount>& phasor = phasors_[end];
    CarrierPhasors built;
    if (!again) {
      for (int c = 0; c < kCarrierCount; ++c) phasor[c] = std::complex<double>(windows[anchor].z[c]) / (kWindowLength / 2.0);
    }
    for (int pass = 0; pass < (again ? kMatchPassesAgain : kMatchPasses); ++pass) {
      synthesise(phasor, anchorFrom, anchorTo);
      built_.view(from, samples_);
      windowPhasors_.measure(built_, windowStart(anchor), mixerHz, mixerHz, built);
      for (int c = 0; c < kCarrierCount; ++c) {
        if (std::norm(built.z[c]) > 0.0f) {
          phasor[c] *= std::complex<double>(windows[anchor].z[c]) / std::complex<double>(built.z[c]);
        }
      }
    }
    synthesise(phasor, 0, n);
    built_.view(from, samples_);
    std::array<CarrierPhasors, kEdgeWindows> model;
    for (int w = 0; w < kEdgeWindows; ++w) windowPhasors_.measure(built_, windowStart(firstWindow + w), mixerHz, mixerHz, model[w]);

    for (int c = 0; c < kCarrierCount; ++c) {
      std::array<double, kPictureLines> advances;
      for (int t = 0; t < kPictureLines; ++t) advances[t] = lines[c][t] * radiansPerHz;
      const double turn = (carrierOfIndex(c) % 2) ? -1.0 : 1.0;
      for (int w = 1; w < kEdgeWindows; ++w) {
        const int step = firstWindow + w - 1;
        const std::complex<double> a = std::complex<double>(model[w].z[c]) * std::conj(std::complex<double>(model[w - 1].z[c]));
        const double read = phaseAngle(a * turn);
        const double truth = solver.modelStep(step, advances, restHz * radiansPerHz);
        out[c][end * (kEdgeWindows - 1) + w - 1] = read - truth;
      }
    }
  }
}

}  // namespace kal
