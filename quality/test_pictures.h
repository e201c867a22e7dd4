// Pictures for measuring reception, drawn by code so that no picture file has
// to be kept: a landscape with smooth gradients, a face, colour bars with a
// grey ramp and small shapes, and coloured shapes of several sizes. Each is
// 96 x 128 pixels, rows top-down, pixels as red, green, blue bytes, with its
// content in the rows the signal carries (18..93).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quality/picture_compare.h"

namespace kal::quality {

// "landscape", "portrait", "bars", "shapes".
const std::vector<std::string>& testPictureNames();

// Throws std::invalid_argument for a name not in testPictureNames().
std::vector<std::uint8_t> drawTestPicture(std::string_view name);

// The solid bars of "bars" (rows 22..57, six column pairs each): white,
// yellow, cyan, green, magenta, red, blue, then black.
struct ColourBar {
  Rect area;
  std::uint8_t red = 0, green = 0, blue = 0;
};
std::vector<ColourBar> colourBars();

// The capture bitmap the modulator reads for a picture laid out as above
// (rows bottom-up, pixels as blue, green, red bytes; kCaptureBitmapBytes).
// Throws std::invalid_argument unless the picture holds kPictureBytes bytes.
std::vector<std::uint8_t> captureBitmapOf(std::span<const std::uint8_t> picture);

}  // namespace kal::quality
