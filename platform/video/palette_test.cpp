#include "platform/video/palette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace kal {
namespace {

std::uint8_t channel(std::uint32_t argb, int shift) { return static_cast<std::uint8_t>(argb >> shift); }

// Mean and largest difference per channel value between a picture and its
// palette version.
std::pair<double, int> error(const std::vector<std::uint8_t>& rgb, const PalettePicture& p) {
  double sum = 0;
  int most = 0;
  for (std::size_t i = 0; i < p.indexes.size(); ++i)
    for (int ch = 0; ch < 3; ++ch) {
      const int e = std::abs(int(rgb[i * 3 + ch]) - int(channel(p.palette.at(p.indexes[i]), 16 - 8 * ch)));
      sum += e;
      most = std::max(most, e);
    }
  return {sum / double(rgb.size()), most};
}

TEST(Palette, FewColoursExactManyColoursClose) {
  const struct {
    const char* name;
    int colours;  // distinct colours drawn
    double meanLimit;
    int mostLimit;
  } cases[] = {{"three", 3, 0, 0}, {"256", 256, 0, 0}, {"4096", 4096, 10.0, 48}, {"32768", 32768, 10.0, 48}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 40000; ++i) {
      const int k = i % c.colours;
      // Colours spread over the whole cube, so 256 of them stand some 40
      // steps apart: about 9 off per channel on the mean is the best there is.
      rgb.push_back(static_cast<std::uint8_t>(k * 37 % 256));
      rgb.push_back(static_cast<std::uint8_t>(k * 11 / 7 % 256));
      rgb.push_back(static_cast<std::uint8_t>(k / 131 * 19 % 256));
    }
    const PalettePicture p = quantizeToPalette(rgb);
    ASSERT_EQ(p.indexes.size(), 40000u) << c.name;
    EXPECT_LE(p.palette.size(), 256u) << c.name;
    const auto [mean, most] = error(rgb, p);
    EXPECT_LE(mean, c.meanLimit) << c.name;
    EXPECT_LE(most, c.mostLimit) << c.name;
  }
}

}  // namespace
}  // namespace kal
