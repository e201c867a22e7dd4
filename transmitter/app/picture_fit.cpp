#include "transmitter/app/picture_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/picture_signal.h"

namespace kal {

namespace {
constexpr int kSentLeft = (kPictureAreaWidth - kSourceWidth) / 2;  // 32
}

FitPlace fitIntoSentColumns(int sourceWidth, int sourceHeight) {
  if (sourceWidth <= 0 || sourceHeight <= 0) return {};
  // The smaller ratio sets the scale, so the picture fits both ways; for example, 320 x 240 gives
  // min(0.3, 0.533) = 0.3.
  const double scale = std::min(double(kSourceWidth) / sourceWidth, double(kSourceHeight) / sourceHeight);
  FitPlace p;
  // Clamping keeps at least one column or row for a very thin source and never more than the sent
  // size after rounding.
  p.width = std::clamp(static_cast<int>(std::lround(sourceWidth * scale)), 1, kSourceWidth);
  p.height = std::clamp(static_cast<int>(std::lround(sourceHeight * scale)), 1, kSourceHeight);
  // Integer division leaves an odd leftover on the right or below; for example, 77 rows start at y
  // 25 with 26 black rows beneath.
  p.x = kSentLeft + (kSourceWidth - p.width) / 2;
  p.y = (kSourceHeight - p.height) / 2;
  return p;
}

RgbPicture placeFitted(const RgbPicture& scaled, const FitPlace& place) {
  RgbPicture area;
  area.width = kPictureAreaWidth;
  area.height = kPictureAreaHeight;
  area.rgb.assign(std::size_t(area.width) * area.height * 3, 0);
  // On a size mismatch the area is returned all black rather than copying rows that would not fit.
  if (scaled.width != place.width || scaled.height != place.height) return area;
  for (int y = 0; y < place.height; ++y)
    std::memcpy(&area.rgb[(std::size_t(place.y + y) * area.width + place.x) * 3],
                &scaled.rgb[std::size_t(y) * scaled.width * 3], std::size_t(scaled.width) * 3);
  return area;
}

}  // namespace kal
