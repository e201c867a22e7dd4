// Dialog units: window layouts are given in units of the dialog font, a quarter
// of its average letter width across and an eighth of its height down, and
// converted to pixels here. Plain C++; dialog_font_units.h measures a QFont.
#pragma once

namespace kal {

struct Rect {
  int x;
  int y;
  int width;
  int height;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Dialog base units of a font: the average width of its letters and its height,
// in pixels. One dialog unit is a quarter of the first, an eighth of the second.
struct DialogBaseUnits {
  int x;
  int y;
};

// The base units of the 8-point dialog font the fixed layouts were made with.
inline constexpr DialogBaseUnits kEightPointBaseUnits{6, 13};

// Base units from the summed advance of the 52 letters A..Z a..z and the height.
DialogBaseUnits dialogBaseUnits(int advanceOf52Letters, int fontHeight);

// Dialog units to pixels, each rounded to the nearest pixel (halves away from zero).
int dialogUnitsToPixelsX(int units, DialogBaseUnits base);
int dialogUnitsToPixelsY(int units, DialogBaseUnits base);
Rect dialogUnitsToPixels(const Rect& units, DialogBaseUnits base);

}  // namespace kal
