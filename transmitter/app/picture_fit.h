// "Keep aspect": a source picture fitted whole into the sent columns of the
// picture area (32..127, all 128 rows), centred, its aspect kept; the rest of
// the area stays black. A 96 x 128 picture thus fills the sent columns 1:1.
#pragma once

#include "platform/video/rgb_picture.h"

namespace kal {

struct FitPlace {
  int x = 0, y = 0, width = 0, height = 0;  // in the 160 x 128 picture area
};

// Where a picture of that size goes; empty for a size of 0.
FitPlace fitIntoSentColumns(int sourceWidth, int sourceHeight);

// The 160 x 128 area: black, with `scaled` (of the place's size) at the place.
RgbPicture placeFitted(const RgbPicture& scaled, const FitPlace& place);

}  // namespace kal
