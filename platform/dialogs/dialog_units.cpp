#include "platform/dialogs/dialog_units.h"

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

int dialogUnitsToPixelsX(int units, DialogBaseUnits base) { return mulDiv(units, base.x, 4); }
int dialogUnitsToPixelsY(int units, DialogBaseUnits base) { return mulDiv(units, base.y, 8); }

Rect dialogUnitsToPixels(const Rect& units, DialogBaseUnits base) {
  return {dialogUnitsToPixelsX(units.x, base), dialogUnitsToPixelsY(units.y, base),
          dialogUnitsToPixelsX(units.width, base), dialogUnitsToPixelsY(units.height, base)};
}

}  // namespace kal
