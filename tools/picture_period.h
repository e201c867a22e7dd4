// One picture file made into one picture period of the signal, as the
// transmitter would send it; shared by the helper programs' commands that
// send pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/picture_bitmap.h"

namespace kal {

// The 61440 samples of the picture in `path` (pictureBitmap, modulated).
std::vector<std::int16_t> picturePeriod(const std::string& path);

// The capture bitmap of the picture in `path` as Qt reads, converts and
// scales it: what pictureBitmap gives for any picture that is not plain.
// Throws like pictureBitmap.
std::vector<std::uint8_t> qtPictureBitmap(const std::string& path);

}  // namespace kal
