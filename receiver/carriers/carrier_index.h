// The 49 carriers in the receiver's slot order, counted from 0: luma carriers
// 58..93 are 0..35, red-difference carriers 10..18 are 36..44, blue-difference
// carriers 19..22 are 45..48 (index = carrier slot - 10).
#pragma once

#include <array>

#include "formats/picture_signal.h"

namespace kal {

inline constexpr int kLumaCarriers = kLumaLastCarrier - kLumaFirstCarrier + 1;  // 36
inline constexpr int kRedCarriers = kRedLastCarrier - kRedFirstCarrier + 1;     // 9
inline constexpr int kBlueCarriers = kBlueLastCarrier - kBlueFirstCarrier + 1;  // 4
inline constexpr int kFirstRedIndex = kLumaCarriers;                            // 36
inline constexpr int kFirstBlueIndex = kLumaCarriers + kRedCarriers;            // 45

constexpr int carrierOfIndex(int i) {
  return i < kLumaCarriers ? kLumaFirstCarrier + i : kRedFirstCarrier + (i - kLumaCarriers);
}
constexpr int indexOfCarrier(int k) {
  return k >= kLumaFirstCarrier ? k - kLumaFirstCarrier : kLumaCarriers + (k - kRedFirstCarrier);
}
constexpr bool isLumaIndex(int i) { return i < kLumaCarriers; }

// The carriers' picture values lie within these limits (Y of a block, the mean
// of V over four row pairs, the mean of U over nine).
inline constexpr double kLumaMax = 7.96875;
inline constexpr double kRedLimit = 4.9008;
inline constexpr double kBlueLimit = 3.4744;
inline constexpr double valueLow(int i) {
  return isLumaIndex(i) ? 0.0 : i < kFirstBlueIndex ? -kRedLimit : -kBlueLimit;
}
inline constexpr double valueHigh(int i) {
  return isLumaIndex(i) ? kLumaMax : i < kFirstBlueIndex ? kRedLimit : kBlueLimit;
}

// Hz per unit of picture value: a carrier with value v sits 1.25 v above rest.
inline constexpr double kHzPerValue = 1.25;

// Transform bins that hold no carrier, well inside the gap between the colour
// carriers and the luma carriers (and inside any radio's pass band): their
// power is the noise floor.
inline constexpr int kGapFirstBin = 26;
inline constexpr int kGapLastBin = 54;

}  // namespace kal
