#include "receiver/station/waterfall_colours.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kal {

namespace {

struct Stop {
  double place;
  int r, g, b;
};

// Black through dark blue, blue, cyan and yellow to white: brightness rises
// all the way, so the order of levels reads without a legend.
constexpr std::array<Stop, 7> kStops{{{0.00, 0, 0, 0},
                                      {0.15, 0, 0, 110},
                                      {0.35, 0, 80, 230},
                                      {0.55, 0, 200, 210},
                                      {0.75, 240, 230, 0},
                                      {0.90, 255, 140, 40},
                                      {1.00, 255, 255, 255}}};

std::array<std::uint32_t, 256> makeTable() {
  std::array<std::uint32_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const double place = i / 255.0;
    std::size_t s = 1;
    while (s + 1 < kStops.size() && place > kStops[s].place) ++s;
    const Stop& a = kStops[s - 1];
    const Stop& b = kStops[s];
    const double t = std::clamp((place - a.place) / (b.place - a.place), 0.0, 1.0);
    auto mix = [t](int x, int y) { return static_cast<std::uint32_t>(std::lround(x + (y - x) * t)); };
    table[i] = 0xff000000u | mix(a.r, b.r) << 16 | mix(a.g, b.g) << 8 | mix(a.b, b.b);
  }
  return table;
}

const std::array<std::uint32_t, 256>& table() {
  static const std::array<std::uint32_t, 256> t = makeTable();
  return t;
}

}  // namespace

std::uint32_t WaterfallColours::colourAt(double place) {
  if (!(place > 0.0)) return table()[0];
  return table()[static_cast<std::size_t>(std::lround(std::min(place, 1.0) * 255.0))];
}

void WaterfallColours::colourRow(std::span<const float> dB, std::span<std::uint32_t> argb) {
  if (dB.empty()) return;
  // The 20th percentile of the row: noise, as the carriers fill well under
  // half of the band.
  sorted_.assign(dB.begin(), dB.end());
  const auto at = sorted_.begin() + static_cast<std::ptrdiff_t>(sorted_.size() / 5);
  std::nth_element(sorted_.begin(), at, sorted_.end());
  const float rowFloor = std::isfinite(*at) ? *at : -150.0f;
  floor_ = std::isnan(floor_) ? rowFloor : floor_ + 0.1f * (rowFloor - floor_);
  const float low = floor_ - kBelowFloor;
  const float span = kBelowFloor + kAboveFloor;
  const std::size_t n = std::min(dB.size(), argb.size());
  for (std::size_t i = 0; i < n; ++i) argb[i] = colourAt((dB[i] - low) / span);
}

}  // namespace kal
