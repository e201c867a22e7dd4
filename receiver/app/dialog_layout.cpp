#include "receiver/app/dialog_layout.h"

namespace kal {

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int mulDiv(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : -((-product + half) / c));
}

}  // namespace

DialogBaseUnits dialogBaseUnits(int advanceOf52Letters, int fontHeight) {
  // Average letter width rounded to the nearest pixel.
  return {(advanceOf52Letters / 26 + 1) / 2, fontHeight};
}

Rect dialogUnitsToPixels(const Rect& units, DialogBaseUnits base) {
  return {mulDiv(units.x, base.x, 4), mulDiv(units.y, base.y, 8), mulDiv(units.width, base.x, 4),
          mulDiv(units.height, base.y, 8)};
}

}  // namespace kal
