// Where the 49 carriers are heard: their rest frequencies (37.5 Hz times the
// carrier number) moved by the channel shift, colour-difference carriers first.
#pragma once

#include <array>

#include "formats/picture_signal.h"

namespace kal {

enum class CarrierGroup { Red, Blue, Luma };

struct CarrierMarker {
  int carrier;
  CarrierGroup group;
  double hz;
};

inline std::array<CarrierMarker, kCarrierCount> carrierMarkers(double shiftHz) {
  std::array<CarrierMarker, kCarrierCount> markers{};
  std::size_t i = 0;
  auto add = [&](int first, int last, CarrierGroup group) {
    for (int k = first; k <= last; ++k) markers[i++] = {k, group, k * kCarrierSpacingHz + shiftHz};
  };
  add(kRedFirstCarrier, kRedLastCarrier, CarrierGroup::Red);
  add(kBlueFirstCarrier, kBlueLastCarrier, CarrierGroup::Blue);
  add(kLumaFirstCarrier, kLumaLastCarrier, CarrierGroup::Luma);
  return markers;
}

}  // namespace kal
