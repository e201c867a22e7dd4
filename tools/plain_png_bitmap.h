// The capture bitmap of a plain PNG picture, read with libpng alone: no
// window toolkit is loaded, so kalvox encodes such pictures itself. Plain
// means 96 x 128 pixels of 8-bit RGB, RGB with alpha, grey, grey with alpha
// or a palette; for these the bytes are exactly those Qt's reader and
// conversion give (plain_png_bitmap_test.cpp). Every other picture, and any
// file libpng finds fault with, is declined and left to Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kal {

// The kCaptureBitmapBytes bytes of the capture bitmap (rows bottom-up, pixels
// as blue, green, red) of the plain PNG picture in `path`; nullopt when the
// file is not one (or cannot be read). Prints nothing.
std::optional<std::vector<std::uint8_t>> plainPngBitmap(const std::string& path);

}  // namespace kal
