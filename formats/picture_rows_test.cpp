#include "formats/picture_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kal {
namespace {

// The smoothing as defined, one channel of one row at a time.
void smoothByDefinition(std::uint8_t* firstRow, int rowCount, std::ptrdiff_t rowStride, int width) {
  for (int m = 0; m < rowCount; ++m) {
    std::uint8_t* row = firstRow + m * rowStride;
    for (int ch = 0; ch < 3; ++ch) {
      for (int p = width - 2; p >= 1; --p) {
        const int sum = 2 * row[3 * p + ch] + row[3 * p + 3 + ch] + row[3 * p - 3 + ch];
        const int q = sum / 4, twice = 2 * (sum % 4);
        row[3 * p + ch] = static_cast<std::uint8_t>(twice > 4 || (twice == 4 && (q & 1)) ? q + 1 : q);
      }
    }
  }
}

// Every row count and width the side-by-side forms handle (32 and 16 rows), with
// rows left out between the smoothed ones, and widths they leave to the
// one-by-one form.
TEST(PictureRows, SmoothingMatchesItsDefinition) {
  struct Case {
    int rows, width;
  };
  const Case cases[] = {{128, 288}, {48, 288}, {36, 288}, {17, 288}, {32, 16}, {16, 16},
                        {15, 288},  {3, 100},  {33, 2},   {20, 2},   {1, 288}};
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    const std::ptrdiff_t stride = 3 * (3 * c.width);
    std::vector<std::uint8_t> got(static_cast<std::size_t>(stride * c.rows));
    for (auto& b : got) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? 255 * (rng() % 2) : rng());
    std::vector<std::uint8_t> want = got;
    smoothRows(got.data(), c.rows, stride, c.width);
    smoothByDefinition(want.data(), c.rows, stride, c.width);
    ASSERT_EQ(got, want) << c.rows << " rows of " << c.width;
  }
}

TEST(PictureRows, InterpolationForEveryPairOfBytes) {
  std::vector<std::uint8_t> rows(4 * 256);
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b)
      rows[b] = static_cast<std::uint8_t>(a), rows[3 * 256 + b] = static_cast<std::uint8_t>(b);
    fillBetweenRows(rows.data(), 1, 256, true);
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(rows[256 + b], (2 * a + b + 1) / 3) << a << " " << b;
      ASSERT_EQ(rows[512 + b], (a + 2 * b + 1) / 3) << a << " " << b;
    }
  }
}

}  // namespace
}  // namespace kal
