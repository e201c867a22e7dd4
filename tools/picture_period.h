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

}  // namespace kal
