// Picture files as the modulator takes them, for the commands that send
// pictures. Plain PNG pictures are read without Qt (plain_png_bitmap.h). In
// kalvox itself (picture_bitmap_without_qt.cpp) any other picture hands the
// whole command to kalvox-pictures; the helper programs (picture_period.cpp)
// read every picture Qt reads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/picture_signal.h"

namespace kal {

// The picture in `path` as the modulator takes it: the 96 x 128 capture
// bitmap (kCaptureBitmapBytes). A picture of 96 x 128 pixels is sent as it
// stands; any other size is scaled to the transmitter's picture area, whose
// middle 96 columns are sent. Throws cli::CommandError naming the file when it
// cannot be read (or, in kalvox, HandToHelper for a picture that is not plain).
std::vector<std::uint8_t> pictureBitmap(const std::string& path);

// Fills `period` with the picture period of `bitmap`, a capture bitmap from
// pictureBitmap; the vector is sized to kTxSamplesPerPicture samples first.
void modulateBitmap(const std::vector<std::uint8_t>& bitmap, std::span<std::int16_t, kTxSamplesPerPicture> period);
void modulateBitmap(const std::vector<std::uint8_t>& bitmap, std::vector<std::int16_t>& period);

}  // namespace kal
