// One picture file made into one picture period of the signal, as the
// transmitter would send it; shared by the commands that send pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kal {

// The 61440 samples of the picture in `path`. A picture of 96 x 128 pixels is
// sent as it stands; any other size is scaled to the transmitter's picture
// area, whose middle 96 columns are sent. Throws cli::CommandError naming the
// file when it cannot be read.
std::vector<std::int16_t> picturePeriod(const std::string& path);

// The picture in `path` as the modulator takes it: the 96 x 128 capture
// bitmap (kCaptureBitmapBytes), after the same scaling as picturePeriod. Throws
// like picturePeriod.
std::vector<std::uint8_t> pictureBitmap(const std::string& path);

// Fills `period` (kTxSamplesPerPicture samples) with the picture period of
// `bitmap`, a capture bitmap from pictureBitmap.
void modulateBitmap(const std::vector<std::uint8_t>& bitmap, std::vector<std::int16_t>& period);

}  // namespace kal
