// The modulator: one grabbed picture in, one picture period of signal out.
#pragma once

#include <cstdint>
#include <span>

#include "formats/picture_signal.h"

namespace kal {

// Fills `output` with the picture period of the picture held in `captureBitmap`
// (96 x 128, 24-bit, bottom-up rows of blue, green, red bytes). Pure: reads the
// bitmap only and keeps nothing between calls.
void modulate(std::span<const std::uint8_t, kCaptureBitmapBytes> captureBitmap,
              std::span<std::int16_t, kTxSamplesPerPicture> output);

// The same picture period before the 16-bit limit: the sums of the 49 carriers
// as they are, up to 49 * 1200 in size. modulate gives these clipped to
// -32768..32767 (a peak keeps its sign instead of wrapping around).
void modulateUnlimited(std::span<const std::uint8_t, kCaptureBitmapBytes> captureBitmap,
                       std::span<std::int32_t, kTxSamplesPerPicture> output);

}  // namespace kal
