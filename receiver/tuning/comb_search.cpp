#include "receiver/tuning/comb_search.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "formats/picture_signal.h"

namespace kal {
namespace {

// Where a carrier's power lies around its rest frequency: luma from black to
// white, colour differences either side.
constexpr double kLumaBandLow = -1.5, kLumaBandHigh = 11.5;
constexpr double kColourBandLow = -7.0, kColourBandHigh = 7.0;
// The empty places beside the groups: one spacing below and above each.
constexpr int kEmpty[] = {kRedFirstCarrier - 1, kBlueLastCarrier + 1, kLumaFirstCarrier - 1, kLumaLastCarrier + 1};
constexpr int kStepsPerHz = 4;
constexpr double kStepHz = 1.0 / kStepsPerHz;
// The bands' edges in those steps (every edge lies on one).
constexpr long long inSteps(double hz) { return static_cast<long long>(hz * kStepsPerHz); }
constexpr long long kLumaLow = inSteps(kLumaBandLow), kLumaHigh = inSteps(kLumaBandHigh);
constexpr long long kColourLow = inSteps(kColourBandLow), kColourHigh = inSteps(kColourBandHigh);
static_assert(kLumaLow == kLumaBandLow * kStepsPerHz && kLumaHigh == kLumaBandHigh * kStepsPerHz &&
              kColourLow == kColourBandLow * kStepsPerHz && kColourHigh == kColourBandHigh * kStepsPerHz);
constexpr long long kSpacing = inSteps(kCarrierSpacingHz);
static_assert(kSpacing == kCarrierSpacingHz * kStepsPerHz);

}  // namespace

CombSearch::CombSearch(int length, double rangeHz) : length_(length), rangeHz_(rangeHz) {
  in_ = fftwf_alloc_real(length_);
  out_ = reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(length_ / 2 + 1));
  plan_ = fftwf_plan_dft_r2c_1d(length_, in_, reinterpret_cast<fftwf_complex*>(out_), FFTW_ESTIMATE);
  window_.resize(length_);
  for (int n = 0; n < length_; ++n) {
    window_[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (n + 0.5) / length_));
  }
  cumulative_.resize(length_ / 2 + 2);
}

CombSearch::~CombSearch() {
  fftwf_destroy_plan(plan_);
  fftwf_free(in_);
  fftwf_free(out_);
}

// Band edges are whole steps of kStepHz (a quarter hertz) and a bin is
// 9600 / length hertz wide, so a bin number is a ratio of integers: worked out
// exactly, without rounding.
double CombSearch::bandPower(long long from, long long to) const {
  const long long perStepsBin = static_cast<long long>(kRxSampleRate) * kStepsPerHz;  // bin = steps * length / this
  const long long last = static_cast<long long>(cumulative_.size()) - 1;
  auto floorDiv = [](long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  const long long a = std::clamp(-floorDiv(-from * length_, perStepsBin), 0LL, last);
  const long long b = std::clamp(floorDiv(to * length_, perStepsBin) + 1, 0LL, last);
  return b > a ? cumulative_[b] - cumulative_[a] : 0.0;
}

void CombSearch::transform(std::span<const float> samples) {
  for (int n = 0; n < length_; ++n) in_[n] = samples[n] * window_[n];
  fftwf_execute(plan_);
  cumulative_[0] = 0.0;
  for (int j = 0; j <= length_ / 2; ++j) cumulative_[j + 1] = cumulative_[j] + std::norm(out_[j]);
}

// The power in the carriers' bands with the comb `at` steps off, less the
// power in equally wide bands where no carrier may be.
double CombSearch::score(int at) const {
  double s = 0.0;
  for (int k = kLumaFirstCarrier; k <= kLumaLastCarrier; ++k) {
    s += bandPower(kSpacing * k + at + kLumaLow, kSpacing * k + at + kLumaHigh);
  }
  for (int k = kRedFirstCarrier; k <= kBlueLastCarrier; ++k) {
    s += bandPower(kSpacing * k + at + kColourLow, kSpacing * k + at + kColourHigh);
  }
  for (int k : kEmpty) {
    const bool luma = k > kBlueLastCarrier + 1;
    const long long lo = luma ? kLumaLow : kColourLow;
    const long long width = luma ? kLumaHigh - kLumaLow : kColourHigh - kColourLow;
    s -= 4.0 * bandPower(kSpacing * k + at + lo, kSpacing * k + at + lo + width);
  }
  return s;
}

CoarseShift CombSearch::best(int from, int to) const {
  std::vector<double> scores(static_cast<std::size_t>(to - from + 1));
  for (int i = from; i <= to; ++i) scores[i - from] = score(i);
  const auto top = std::max_element(scores.begin(), scores.end());
  const double topScore = *top;
  // The middle of the plateau of near-best scores around the best.
  int lo = static_cast<int>(top - scores.begin()), hi = lo;
  const double near = topScore - 0.02 * std::abs(topScore);
  while (lo > 0 && scores[lo - 1] >= near) --lo;
  while (hi + 1 < static_cast<int>(scores.size()) && scores[hi + 1] >= near) ++hi;
  CoarseShift result;
  result.hz = ((lo + hi) / 2.0 + from) * kStepHz;
  // The best score at least a spacing away: the comb one carrier off.
  const int spacing = static_cast<int>(std::lround(kCarrierSpacingHz * 0.75 / kStepHz));
  double other = -1e300;
  for (int i = 0; i < static_cast<int>(scores.size()); ++i) {
    if (std::abs(i - (lo + hi) / 2) >= spacing) other = std::max(other, scores[i]);
  }
  result.confidence = topScore > 0.0 ? std::clamp(1.0 - std::max(other, 0.0) / topScore, 0.0, 1.0) : 0.0;
  return result;
}

CoarseShift CombSearch::search(std::span<const float> samples) {
  transform(samples);
  const int steps = static_cast<int>(std::lround(rangeHz_ / kStepHz));
  return best(-steps, steps);
}

CoarseShift CombSearch::searchNear(std::span<const float> samples, double aroundHz, double reachHz) {
  transform(samples);
  return best(static_cast<int>(std::floor((aroundHz - reachHz) / kStepHz)),
              static_cast<int>(std::ceil((aroundHz + reachHz) / kStepHz)));
}

}  // namespace kal
