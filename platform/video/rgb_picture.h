// A decoded picture: 8-bit red, green, blue triples, rows top-down, no padding.
#pragma once

#include <cstdint>
#include <vector>

namespace kal {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes

  bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace kal
