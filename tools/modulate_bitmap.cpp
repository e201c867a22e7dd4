/*
 * Turns a capture bitmap into one picture period through the modulator. The vector overload
 * resizes its vector to kTxSamplesPerPicture samples, then fills it through the fixed-size span
 * overload.
 */
#include <span>

#include "formats/picture_signal.h"
#include "tools/picture_bitmap.h"
#include "transmitter/signal/modulator.h"

namespace kal {

void modulateBitmap(const std::vector<std::uint8_t>& bitmap, std::span<std::int16_t, kTxSamplesPerPicture> period) {
  modulate(std::span<const std::uint8_t, kCaptureBitmapBytes>(bitmap.data(), bitmap.size()), period);
}

void modulateBitmap(const std::vector<std::uint8_t>& bitmap, std::vector<std::int16_t>& period) {
  // The resize must come first, so the fixed-extent span below covers exactly one period.
  period.resize(kTxSamplesPerPicture);
  modulateBitmap(bitmap, std::span<std::int16_t, kTxSamplesPerPicture>(period.data(), period.size()));
}

}  // namespace kal
