/*
 * Draws four synthetic test pictures by name and turns a picture into a capture bitmap. Each
 * picture is a scene function from a point to a colour; render samples it 4 x 4 times per pixel,
 * then averages, rounds and clamps into the top-down RGB layout that picture_compare.h uses.
 * kPictures maps names to scenes, both for the list of names and for lookup. The bars scene and
 * colourBars share kBars and the bar geometry, so each area colourBars reports is filled with its
 * bar's colour. captureBitmapOf flips a picture into bottom-up rows of blue, green and red bytes.
 */
#include "quality/test_pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace kal::quality {

namespace {

struct Colour {
  double r = 0, g = 0, b = 0;
};

Colour mix(const Colour& a, const Colour& b, double t) {
  // The gradient parameters below, such as (y - 18) / 36, leave 0..1 outside their rows; the clamp
  // holds the end colours there instead of extrapolating.
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// No clamping here; render clamps the averaged result.
Colour scale(const Colour& c, double f) { return {c.r * f, c.g * f, c.b * f}; }

bool inEllipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// Squared normalised distance from an ellipse's centre (1 at its edge).
double ellipseRadius2(double x, double y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy;
}

// Half-open, so whole-number edges give exact pixel counts; for example, y from 86 to 87 is a
// single row.
bool inRect(double x, double y, double x0, double y0, double x1, double y1) {
  return x >= x0 && x < x1 && y >= y0 && y < y1;
}

using Scene = std::function<Colour(double x, double y)>;

// Renders a scene with 4 x 4 samples per pixel, so edges are smooth.
std::vector<std::uint8_t> render(const Scene& scene) {
  constexpr int kSub = 4;
  std::vector<std::uint8_t> out(kPictureBytes);
  for (int y = 0; y < kSourceHeight; ++y) {
    for (int x = 0; x < kSourceWidth; ++x) {
      Colour sum;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          // Samples sit at the centres of the sub-cells, at offsets 0.125, 0.375, 0.625 and 0.875.
          const Colour c = scene(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub);
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
        }
      }
      std::uint8_t* p = out.data() + (static_cast<std::size_t>(y) * kSourceWidth + x) * 3;
      // The mean of the 16 samples is rounded, then clamped, because scene colours are not
      // bounded.
      p[0] = static_cast<std::uint8_t>(std::clamp(std::lround(sum.r / (kSub * kSub)), 0L, 255L));
      p[1] = static_cast<std::uint8_t>(std::clamp(std::lround(sum.g / (kSub * kSub)), 0L, 255L));
      p[2] = static_cast<std::uint8_t>(std::clamp(std::lround(sum.b / (kSub * kSub)), 0L, 255L));
    }
  }
  return out;
}

// Sky, sun and clouds over hills, a house and a tree by a lake.
Colour landscape(double x, double y) {
  // Larger y is lower in the picture, so a point with y at or beyond a hill's height lies on that
  // hill.
  const double farHill = 50 + 5 * std::sin(x / 9.0);
  const double nearHill = 60 + 7 * std::sin(x / 14.0 + 1.0);
  // The first test that matches decides the colour, so this order sets the layering: lake, then
  // house, tree, near hill, far hill and finally sky.
  if (y >= 78) {  // the lake, with ripples
    const double ripple = 0.5 + 0.5 * std::sin(y * 2.1 + std::sin(x / 5.0) * 2);
    // ripple lies in 0..1 and (y - 78) / 16 grows towards 1 near the bottom, so the lake lightens
    // with depth; mix clamps what goes beyond.
    return mix({30, 70, 140}, {80, 140, 200}, 0.3 + 0.4 * ripple * (y - 78) / 16);
  }
  // A house: wall, roof, window, door.
  if (inRect(x, y, 18, 62, 34, 74)) {
    if (inRect(x, y, 21, 65, 26, 69)) return {250, 225, 110};
    if (inRect(x, y, 28, 66, 32, 74)) return {70, 40, 25};
    return {190, 100, 70};
  }
  // The roof's half width starts at 1 in row 54 and grows by 1.2 per row, reaching 9.4 around
  // column 26 at row 61.
  if (y >= 54 && y < 62 && std::abs(x - 26) < (y - 54) * 1.2 + 1) return {130, 40, 30};
  // A tree: crown and trunk.
  if (inEllipse(x, y, 52, 60, 6, 7)) return mix({30, 110, 40}, {10, 60, 20}, (y - 53) / 14);
  if (inRect(x, y, 51, 66, 53.5, 74)) return {100, 60, 30};
  if (y >= nearHill) return mix({90, 170, 60}, {40, 110, 40}, (y - nearHill) / 18);
  if (y >= farHill) return mix({90, 130, 130}, {70, 115, 100}, (y - farHill) / 10);
  // Sky with a sun and a cloud.
  const double sun = ellipseRadius2(x, y, 72, 32, 7, 7);
  if (sun <= 1) return {255, 225, 90};
  // The sky brightens from row 18 down to row 54.
  Colour sky = mix({40, 80, 190}, {190, 215, 240}, (y - 18) / 36);
  // Values 1..4 are within twice the sun's radius (the square root of 4); there the halo fades
  // from its colour at the sun's edge to the plain sky.
  if (sun < 4) sky = mix({255, 220, 140}, sky, (sun - 1) / 3);
  const double cloud = std::min(
      {ellipseRadius2(x, y, 26, 30, 10, 4), ellipseRadius2(x, y, 33, 27, 7, 4), ellipseRadius2(x, y, 20, 28, 6, 3)});
  // The smallest distance over the three ellipses decides; mixing by its square keeps the middle
  // white and fades towards the edge.
  if (cloud < 1) sky = mix({250, 250, 250}, sky, cloud * cloud);
  return sky;
}

// A face: hair, shaded skin, eyes, brows, nose, mouth, neck and shirt.
Colour portrait(double x, double y) {
  const Colour background = mix({40, 120, 130}, {90, 50, 110}, (y - 18) / 76);
  // Neck and shirt are tested before the face; the shirt's half width is 30 - (94 - y) * 2, so 22
  // at row 90 and 28 at row 93.
  if (y >= 86) {
    if (inRect(x, y, 40, 86, 56, 92)) return {215, 165, 130};
    if (y >= 90 && std::abs(x - 48) < 30 - (94 - y) * 2) return {60, 90, 170};
  }
  const double face = ellipseRadius2(x, y, 48, 58, 20, 26);
  // Outside the face ellipse: hair in a larger ellipse above row 70, then the neck rectangle, then
  // the background.
  if (face > 1) {
    if (inEllipse(x, y, 48, 52, 27, 31) && y < 70) return mix({80, 50, 30}, {50, 30, 20}, (y - 21) / 50);
    if (inRect(x, y, 40, 80, 56, 92)) return {205, 155, 120};
    return background;
  }
  // For each of the two eye centres: the pupil where the iris distance is at most 0.18, then the
  // iris, then the white, and a brow band above the eye.
  for (const double ex : {40.0, 56.0}) {
    const double eye = ellipseRadius2(x, y, ex, 52, 5, 2.8);
    if (eye <= 1) {
      const double iris = ellipseRadius2(x, y, ex, 52, 2.4, 2.4);
      if (iris <= 0.18) return {10, 10, 10};
      if (iris <= 1) return {60, 110, 170};
      return {245, 245, 240};
    }
    if (inRect(x, y, ex - 5, 45.5, ex + 5, 47.5)) return {70, 45, 30};
  }
  // The upper half of the mouth is darker than the lower half.
  if (inEllipse(x, y, 48, 71, 8, 2.5)) return y < 71 ? Colour{170, 50, 60} : Colour{200, 70, 80};
  if (inEllipse(x, y, 45.5, 64, 1.3, 1) || inEllipse(x, y, 50.5, 64, 1.3, 1)) return {120, 70, 60};
  // face squared darkens the skin towards the edge, from a factor of 1 at the centre to 0.7 at the
  // edge.
  Colour skin = scale({235, 190, 155}, 1.0 - 0.3 * face * face);
  if (inRect(x, y, 49, 52, 51, 63)) skin = scale(skin, 0.85);  // the shaded side of the nose
  const double cheek = std::min(ellipseRadius2(x, y, 37, 63, 4, 3), ellipseRadius2(x, y, 59, 63, 4, 3));
  // Mixing by cheek distance puts the full blush at each cheek's centre.
  if (cheek < 1) skin = mix({235, 150, 140}, skin, cheek);
  return skin;
}

// Eight bars of 12 columns from column 2 would reach column 98, so the last bar is cut at column
// 95 below.
constexpr int kBarWidth = 12;                   // six column pairs
constexpr int kBarsTop = 22, kBarsBottom = 58;  // two blue-difference bands

// The areas are left empty here; colourBars fills them in.
const ColourBar kBars[] = {{{}, 255, 255, 255}, {{}, 255, 255, 0}, {{}, 0, 255, 255}, {{}, 0, 255, 0},
                           {{}, 255, 0, 255},   {{}, 255, 0, 0},   {{}, 0, 0, 255},   {{}, 0, 0, 0}};

// Colour bars, a grey ramp, and white and black dots, squares and stripes of
// several sizes on grey.
Colour bars(double x, double y) {
  // Rows above 22 and columns 0-1 stay black.
  if (y < kBarsTop || x < kFirstSentColumn) return {0, 0, 0};
  if (y < kBarsBottom) {
    // The min(7, ...) keeps columns 86..95 in the last bar, which is only 10 columns wide.
    const int i = std::min(7, static_cast<int>((x - kFirstSentColumn) / kBarWidth));
    return {double(kBars[i].red), double(kBars[i].green), double(kBars[i].blue)};
  }
  if (y < 68) {
    // The grey ramp fills rows 58..67 and runs from 0 at column 2 to just under 255 at the right
    // edge.
    const double level = 255.0 * (x - kFirstSentColumn) / (kSourceWidth - kFirstSentColumn);
    return {level, level, level};
  }
  const Colour grey{128, 128, 128};
  const double radii[] = {1.5, 3, 5, 8};
  const double centres[] = {8, 18, 32, 52};
  for (int i = 0; i < 4; ++i) {
    // Four dots along row 78 with radii 1.5, 3, 5 and 8, alternating white and black.
    if (inEllipse(x, y, centres[i], 78, radii[i], radii[i])) return i % 2 ? Colour{0, 0, 0} : Colour{255, 255, 255};
  }
  // Stripes two columns wide inside the rectangle, alternating light and dark.
  if (inRect(x, y, 66, 70, 94, 86)) return (static_cast<int>(x) / 2) % 2 ? Colour{230, 230, 230} : Colour{30, 30, 30};
  if (inRect(x, y, 6, 88, 10, 92) || inRect(x, y, 20, 87, 28, 93)) return {255, 255, 255};
  return grey;
}

// Coloured circles, squares, a triangle, rings and thin lines of several
// sizes on a diagonal gradient.
Colour shapes(double x, double y) {
  // As in the other scenes, earlier tests are drawn on top, so the lines cross everything below
  // them.
  if (inRect(x, y, 4, 86, 92, 87)) return {255, 255, 255};  // a one-pixel line
  if (inRect(x, y, 4, 89, 92, 91)) return {20, 20, 20};     // a two-pixel line
  if (inEllipse(x, y, 20, 34, 10, 10)) return {230, 40, 40};
  if (inEllipse(x, y, 44, 30, 6, 6)) return {250, 210, 40};
  if (inEllipse(x, y, 58, 26, 3, 3)) return {40, 200, 60};
  if (inRect(x, y, 64, 36, 84, 56)) return inRect(x, y, 70, 42, 78, 50) ? Colour{250, 250, 250} : Colour{40, 60, 200};
  if (inRect(x, y, 8, 56, 16, 64)) return {200, 50, 200};
  if (inRect(x, y, 22, 58, 26, 62)) return {20, 200, 220};
  if (y >= 60 && y < 80 && std::abs(x - 46) < (y - 60) * 0.6) return {250, 140, 30};
  // Distance in pixels from (76, 72); bands 2.5 pixels wide alternate white and background out to
  // 11.
  const double ring = std::sqrt(ellipseRadius2(x, y, 76, 72, 1, 1));
  if (ring < 11 && static_cast<int>(ring / 2.5) % 2 == 0) return {250, 250, 250};
  // A horizontal gradient across the columns, mixed towards a pale colour going down from row 18.
  return mix(mix({60, 30, 90}, {30, 110, 120}, (x - 2) / 94), {200, 200, 150}, (y - 18) / 100);
}

struct Entry {
  const char* name;
  Colour (*scene)(double, double);
};

// This order is the order of testPictureNames.
constexpr Entry kPictures[] = {{"landscape", landscape}, {"portrait", portrait}, {"bars", bars}, {"shapes", shapes}};

}  // namespace

const std::vector<std::string>& testPictureNames() {
  // Built once, on the first call, as a function-local static.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Entry& e : kPictures) v.emplace_back(e.name);
    return v;
  }();
  return names;
}

std::vector<std::uint8_t> drawTestPicture(std::string_view name) {
  for (const Entry& e : kPictures) {
    if (name == e.name) return render(e.scene);
  }
  // The message repeats the name that was asked for.
  throw std::invalid_argument("no test picture called '" + std::string(name) + "'");
}

std::vector<ColourBar> colourBars() {
  std::vector<ColourBar> out;
  for (int i = 0; i < 8; ++i) {
    ColourBar bar = kBars[i];
    // Bar i starts at column 2 + 12i; for i 7, x is 86 and the width is min(12, 10) = 10.
    const int x = kFirstSentColumn + kBarWidth * i;
    bar.area = {x, kBarsTop, std::min(kBarWidth, kSourceWidth - x), kBarsBottom - kBarsTop};
    out.push_back(bar);
  }
  return out;
}

}  // namespace kal::quality

namespace kal::quality {

// Checks the picture's size and allocates a zero-filled buffer of kCaptureBitmapBytes.
std::vector<std::uint8_t> captureBitmapOf(std::span<const std::uint8_t> picture) {
  if (picture.size() != kPictureBytes) throw std::invalid_argument("a picture must be 96 x 128 RGB pixels");
  std::vector<std::uint8_t> bitmap(kCaptureBitmapBytes);
  for (int y = 0; y < kSourceHeight; ++y) {
    const std::uint8_t* in = picture.data() + static_cast<std::size_t>(y) * kSourceWidth * 3;
    // Picture row y goes to bitmap row 127 - y, rows being kCaptureRowBytes apart; any bytes of a
    // row that are not written stay zero.
    std::uint8_t* out = bitmap.data() + static_cast<std::size_t>(kSourceHeight - 1 - y) * kCaptureRowBytes;
    for (int x = 0; x < kSourceWidth; ++x) {
      // Red and blue trade places, and green stays in the middle.
      out[3 * x] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x];
    }
  }
  return bitmap;
}

}  // namespace kal::quality
