// Lays a whole picture's values out like the sent picture: 96 x 128 pixels, the
// value of a carrier in a line filling exactly the pixels the transmitter read
// for it (a luma carrier two rows, a red-difference carrier eight, a
// blue-difference carrier eighteen, each over its line's column pair), turned
// back into red, green and blue. Pixels no carrier carries stay black.
#pragma once

#include <array>
#include <cstdint>

#include "formats/picture_signal.h"
#include "receiver/whole/picture_values.h"

namespace kal {

// Top row first, left pixel first, red, green, blue bytes.
using RgbPicture = std::array<std::uint8_t, kSourceWidth * kSourceHeight * 3>;

// Source rows of carrier index c: [first, first + count).
struct CarrierRows {
  int first;
  int count;
};
CarrierRows carrierRows(int carrierIndex);
// Source columns of line t (1..47): 96 - 2t and 97 - 2t.
constexpr int lineFirstColumn(int line) { return kSourceWidth - 2 * line; }

void layOutPicture(const PictureValues& values, RgbPicture& out);

}  // namespace kal
