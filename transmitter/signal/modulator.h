// The modulator: one grabbed picture in, one picture period of signal out.
#pragma once

#include <cstdint>
#include <span>

#include "formats/picture_signal.h"

namespace kal {

// Fills `output` with the picture period of the picture held in `captureBitmap`
// (96 x 128, 24-bit, bottom-up rows of blue, green, red bytes). Pure: reads the
// bitmap only and keeps nothing between calls.
void Modulate(std::span<const std::uint8_t, kCaptureBitmapBytes> captureBitmap,
              std::span<std::int16_t, kTxSamplesPerPicture> output);

}  // namespace kal
