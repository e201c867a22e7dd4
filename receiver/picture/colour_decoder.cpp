#include "receiver/picture/colour_decoder.h"

#include <cmath>

namespace kal {
namespace {

// num / den rounded to the nearest integer, ties to even (num >= 0, den > 0).
int divideHalfEven(int num, int den) {
  const int q = num / den;
  const int twice = 2 * (num % den);
  if (twice > den || (twice == den && (q & 1))) return q + 1;
  return q;
}

}  // namespace

std::uint8_t colourByte(double value) {
  if (std::isnan(value)) return 0;
  const double q = std::nearbyint(value);
  if (q <= 0.0) return 0;
  if (q >= 255.0) return 255;
  return static_cast<std::uint8_t>(q);
}

std::uint8_t noiseBlend(std::uint8_t old, std::uint8_t v, NoiseStrength strength) {
  return static_cast<std::uint8_t>(divideHalfEven(strength.keep * old + v, strength.divisor));
}

void decodeColour(const std::array<SubLinePlanes, kSubLines>& planes, const ReceiverSettings& settings,
                  DisplayBuffer& display) {
  const double c = settings.contrast;
  const double l = settings.brightness;
  const double sat = settings.saturation;
  const double halfSat = sat * 0.5;
  const bool blend = settings.noiseFilter;
  const NoiseStrength strength = settings.noiseStrength;
  for (int s = 0; s < kSubLines; ++s) {
    const SubLinePlanes& pl = planes[s];
    const double* yPlane = pl.discriminator.data();
    const double* rPlane = pl.red.data();
    const double* bPlane = pl.blue.data();
    for (int k = 0; k < kHistoryLines; ++k) {
      const int column = kDisplayWidth - 1 - 3 * k - s;
      for (int m = 0; m < kComputedRows; ++m) {
        const int e = kPlaneSlots * k + m + 1;
        const double y = yPlane[e], dr = rPlane[e], db = bPlane[e];
        const std::uint8_t red = colourByte(c * (y + dr * sat / 200.0) + l);
        const std::uint8_t green = colourByte(c * (y - (dr + db) * halfSat / 200.0) + l);
        const std::uint8_t blue = colourByte(c * (y + db * sat / 200.0) + l);
        std::uint8_t* px = display.row(1 + 3 * m) + 3 * column;
        if (blend) {
          px[0] = noiseBlend(px[0], blue, strength);
          px[1] = noiseBlend(px[1], green, strength);
          px[2] = noiseBlend(px[2], red, strength);
        } else {
          px[0] = blue;
          px[1] = green;
          px[2] = red;
        }
      }
    }
  }
}

void horizontalFilter(DisplayBuffer& display) {
  for (int r = 1; r <= kLastComputedRow; r += 3) {
    std::uint8_t* row = display.row(r);
    for (int p = kDisplayWidth - 2; p >= 1; --p) {
      for (int ch = 2; ch >= 0; --ch) {  // red, green, blue
        const int at = 3 * p + ch;
        row[at] = static_cast<std::uint8_t>(
            divideHalfEven(2 * row[at] + row[at + 3] + row[at - 3], 4));
      }
    }
  }
}

void verticalStep(DisplayBuffer& display, bool interpolate) {
  for (int r = 1; r <= kLastComputedRow; r += 3) {
    const std::uint8_t* a = display.row(r);
    const std::uint8_t* b = display.row(r + 3);
    std::uint8_t* first = display.row(r + 1);
    std::uint8_t* second = display.row(r + 2);
    for (int i = 0; i < kDisplayRowBytes; ++i) {
      if (interpolate) {
        first[i] = static_cast<std::uint8_t>(divideHalfEven(2 * a[i] + b[i], 3));
        second[i] = static_cast<std::uint8_t>(divideHalfEven(a[i] + 2 * b[i], 3));
      } else {
        first[i] = a[i];
        second[i] = a[i];
      }
    }
  }
}

void renderPicture(const std::array<SubLinePlanes, kSubLines>& planes, const ReceiverSettings& settings,
                   DisplayBuffer& display) {
  decodeColour(planes, settings, display);
  if (settings.horizontalFilter) horizontalFilter(display);
  verticalStep(display, settings.verticalInterpolation);
}

}  // namespace kal
