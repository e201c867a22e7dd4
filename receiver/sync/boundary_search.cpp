#include "receiver/sync/boundary_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

#include "receiver/carriers/carrier_index.h"
#include "receiver/sync/boundary_refine.h"

namespace kal {
namespace {

// A boundary counts when the agreement there is clearly lower than around it.
constexpr double kMinContrast = 0.2;
// The agreement across carriers dips this deep where the carriers jump each
// by its own angle; shallower dips come from pictures whose carriers jump alike.
constexpr double kAcrossContrast = 0.45;
// The dip in the change of advance lies (in theory) half a line after the
// boundary; measured on pictures whose carriers jump alike its edges fall a
// little later still.
constexpr double kChangeDipOffset = 152.0;
// The dip in the agreement across carriers is lopsided: its centre of mass
// lies this far after the boundary on average over the test pictures (4..12
// on each; where the notch in the empty bins shows, it places the boundary
// instead).
constexpr double kAcrossDipLate = 8.0;
constexpr double kMinDipWidth = 1.25 * kWindowLength;
constexpr double kMaxDipWidth = 2.75 * kWindowLength;
// The change of advance must stay above half way out of its dip this long
// (samples) where the dip ends.
constexpr int kEdgeHold = 48;
// How far the agreement must come back beside the dip, from its lowest to the
// common level.
constexpr double kComeBack = 0.6;

}  // namespace

Agreement advanceAgreement(const SampleStream& stream, WindowPhasors& windows, long long from, long long to, int hop,
                           double mixerHz) {
  const int back = kWindowLength / hop;  // positions one line earlier
  const long long count = (to - from) / hop + 1;
  std::vector<CarrierPhasors> z(static_cast<std::size_t>(count + 2 * back));
  for (long long i = 0; i < count + 2 * back; ++i) {
    windows.measure(stream, static_cast<double>(from - 2 * kWindowLength + i * hop), mixerHz, mixerHz, z[i]);
  }
  // The advance from the window at position i to the one a line later, as a
  // unit phasor, for every position once.
  std::vector<std::array<std::complex<double>, kCarrierCount>> unit(static_cast<std::size_t>(count + back));
  for (long long i = 0; i < count + back; ++i) {
    for (int c = 0; c < kCarrierCount; ++c) {
      const std::complex<double> a =
          std::complex<double>(z[i + back].z[c]) * std::conj(std::complex<double>(z[i].z[c]));
      const double m = std::sqrt(std::norm(a));
      unit[i][c] = m > 0.0 ? a / m : std::complex<double>();
    }
  }
  auto advance = [&](long long i, int c) { return unit[i][c]; };
  Agreement result;
  result.acrossCarriers.resize(static_cast<std::size_t>(count));
  result.fromLineToLine.resize(static_cast<std::size_t>(count));
  for (long long i = 0; i < count; ++i) {
    std::complex<double> luma, colour;
    double change = 0.0;
    for (int c = 0; c < kCarrierCount; ++c) {
      const std::complex<double> now = advance(i + back, c);
      (isLumaIndex(c) ? luma : colour) += now;
      change += std::real(now * std::conj(advance(i, c)));
    }
    result.acrossCarriers[i] = (std::abs(luma) + std::abs(colour)) / kCarrierCount;
    result.fromLineToLine[i] = change / kCarrierCount;
  }
  return result;
}

namespace {

struct Dip {
  int lowest = 0;
  double low = 0.0, high = 0.0;
};

// The lowest stretch of half a line, and the common level (upper quartile).
Dip findDip(const std::vector<double>& a, int hop) {
  const int n = static_cast<int>(a.size());
  const int half = std::max(1, kWindowLength / 4 / hop);
  Dip d;
  double lowestSum = 1e300;
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    int m = 0;
    for (int j = std::max(0, i - half); j <= std::min(n - 1, i + half); ++j, ++m) s += a[j];
    if (s / m < lowestSum) {
      lowestSum = s / m;
      d.lowest = i;
    }
  }
  std::vector<double> sorted(a);
  std::nth_element(sorted.begin(), sorted.begin() + n * 3 / 4, sorted.end());
  d.high = sorted[n * 3 / 4];
  d.low = lowestSum;
  return d;
}

// Whether the agreement is back near the common level between `reach` and
// twice that either side of the dip: a long stretch of disagreement is silence
// or noise, not a boundary.
bool comesBack(const std::vector<double>& a, const Dip& d, int reach) {
  const int n = static_cast<int>(a.size());
  if (d.lowest - 2 * reach < 0 || d.lowest + 2 * reach >= n) return false;
  double left = 0.0, right = 0.0;
  for (int i = reach; i <= 2 * reach; ++i) {
    left += a[d.lowest - i];
    right += a[d.lowest + i];
  }
  left /= reach + 1;
  right /= reach + 1;
  const double back = d.low + kComeBack * (d.high - d.low);
  return left >= back && right >= back;
}

}  // namespace

std::optional<BoundaryFind> findBoundary(const SampleStream& stream, WindowPhasors& windows, BoundaryRefiner& refiner,
                                         long long from,
                                         long long to, int hop, double mixerHz) {
  const Agreement a = advanceAgreement(stream, windows, from, to, hop, mixerHz);
  const int n = static_cast<int>(a.acrossCarriers.size());
  if (n < 8) return std::nullopt;
  BoundaryFind found;
  // Carriers that jump each by its own angle: the agreement across them dips
  // evenly either side of the boundary; its centre of mass near the lowest
  // point is the boundary.
  const Dip across = findDip(a.acrossCarriers, hop);
  const int reach = (kWindowLength + kWindowLength / 4) / hop;
  if (across.high - across.low >= kAcrossContrast && comesBack(a.acrossCarriers, across, reach)) {
    double sw = 0.0, sws = 0.0;
    for (int i = across.lowest - reach; i <= across.lowest + reach; ++i) {
      const double w = std::max(0.0, across.high - a.acrossCarriers[i]);
      sw += w;
      sws += w * i;
    }
    if (sw > 0.0) {
      found.position = refiner.refine(stream, static_cast<double>(from) + sws / sw * hop - kAcrossDipLate, mixerHz);
      found.contrast = std::clamp(across.high - across.low, 0.0, 1.0);
      return found;
    }
  }
  // Carriers that jump alike (pictures whose columns are alike): the change
  // of advance from line to line dips from half a line before the boundary
  // to a line and a half after it, with steep edges; half way between them,
  // less half a line, is the boundary.
  const std::vector<double>& c = a.fromLineToLine;
  const Dip change = findDip(c, hop);
  if (change.high - change.low < kMinContrast) return std::nullopt;
  const double threshold = 0.5 * (change.high + change.low);
  // An edge is where the change comes back above the threshold and stays
  // there: inside the dip it may flick above it for a few samples (on the
  // colour bars, a line and a half after the boundary), and a search whose
  // positions land on that flick would cut the dip in two.
  const int hold = std::max(2, (kEdgeHold + hop - 1) / hop);
  auto stays = [&](int i, int step) {
    for (int j = 0; j < hold && i + j * step >= 0 && i + j * step < n; ++j) {
      if (c[i + j * step] < threshold) return false;
    }
    return true;
  };
  int l = change.lowest, r = change.lowest;
  while (l > 0 && !stays(l, -1)) --l;
  while (r < n - 1 && !stays(r, 1)) ++r;
  auto crossing = [&](int outside, int inside) {
    return outside + (c[outside] - threshold) / (c[outside] - c[inside]) * (inside - outside);
  };
  const double left = crossing(l, l + 1), right = crossing(r, r - 1);
  // The dip is about two lines wide, and the agreement comes back beside it
  // (a long stretch of disagreement is silence or noise, not a boundary).
  const double width = (right - left) * hop;
  if (width < kMinDipWidth || width > kMaxDipWidth) return std::nullopt;
  const int beside = reach;
  if (l - beside < 0 || r + beside >= n) return std::nullopt;
  double before = 0.0, after = 0.0;
  for (int i = 1; i <= beside; ++i) {
    before += c[l - i];
    after += c[r + i];
  }
  const double back = change.low + kComeBack * (change.high - change.low);
  if (before / beside < back || after / beside < back) return std::nullopt;
  found.position =
      refiner.refine(stream, static_cast<double>(from) + 0.5 * (left + right) * hop - kChangeDipOffset, mixerHz);
  found.contrast = std::clamp(change.high - change.low, 0.0, 1.0);
  return found;
}

}  // namespace kal
