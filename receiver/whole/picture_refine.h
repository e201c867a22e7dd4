// Uses what the decoder knows of each value's noise: values are limited to
// the range the transmitter can send, a value much noisier than its
// neighbours (a faded carrier, a faded line) is filled from them, and the
// picture is smoothed over neighbouring carriers and lines as much as the
// measured noise calls for (not at all on a clean signal).
#pragma once

#include "receiver/whole/picture_values.h"

namespace kal {

void refinePicture(PictureValues& values);

}  // namespace kal
