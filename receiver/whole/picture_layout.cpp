/*
 * Turns the decoder's per-carrier, per-line values into an RGB picture. layOutPicture first maps
 * each source row to the luma, red-difference and blue-difference carrier covering it through
 * carrierRows. For each such row and line, it then mixes the three values through the inverted
 * colour matrix and writes the bytes into the line's two columns. Rows no carrier covers keep the
 * zero fill.
 */
#include "receiver/whole/picture_layout.h"

#include <algorithm>
#include <cmath>

#include "receiver/carriers/carrier_index.h"

namespace kal {
namespace {

// The inverse of the transmitter's colour matrix (Y, V, U from the block sums
// of red, green and blue), scaled by 32: a block sum of 1 is a pixel value of 32.
struct ColourInverse {
  double m[3][3];
  // Inverts by cofactors: the cyclic index choice gives each cofactor its sign, and taking the
  // cofactor of a[j][i] transposes it, so m is 32 times the inverse of a.
  ColourInverse() {
    const double a[3][3] = {{0.3f, 0.6f, 0.1f}, {0.615f, -0.515f, -0.1f}, {-0.147f, -0.289f, 0.436f}};
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
        m[i][j] = 32.0 * (a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1]) / det;
      }
    }
  }
};

std::uint8_t toByte(double v) {
  // Written as !(v > 0) so that a NaN, like any negative value, becomes 0.
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<std::uint8_t>(v + 0.5);  // v > 0: the nearest, halves up
}

}  // namespace

CarrierRows carrierRows(int c) {
  const int k = carrierOfIndex(c);
  if (isLumaIndex(c)) return {204 - 2 * k, 2};
  if (c < kFirstBlueIndex) return {166 - 8 * k, 8};
  return {418 - 18 * k, 18};
}

void layOutPicture(const PictureValues& values, RgbPicture& out) {
  // Static, so the inverse is worked out once, on the first call.
  static const ColourInverse inverse;
  out.fill(0);
  // Which carrier covers each row, per component (-1: none).
  std::array<int, kSourceHeight> luma, red, blue;
  luma.fill(-1);
  red.fill(-1);
  blue.fill(-1);
  // Where two carriers of one component cover the same row, the later index keeps it.
  for (int c = 0; c < kCarrierCount; ++c) {
    const CarrierRows rows = carrierRows(c);
    auto& map = isLumaIndex(c) ? luma : c < kFirstBlueIndex ? red : blue;
    for (int y = rows.first; y < rows.first + rows.count; ++y) map[y] = c;
  }
  for (int y = 0; y < kSourceHeight; ++y) {
    if (luma[y] < 0 && red[y] < 0 && blue[y] < 0) continue;
    for (int t = 1; t <= kPictureLines; ++t) {
      // A component with no carrier on this row counts as zero.
      const double yv = luma[y] >= 0 ? values.value[luma[y]][t - 1] : 0.0;
      const double vv = red[y] >= 0 ? values.value[red[y]][t - 1] : 0.0;
      const double uv = blue[y] >= 0 ? values.value[blue[y]][t - 1] : 0.0;
      std::uint8_t rgb[3];
      for (int ch = 0; ch < 3; ++ch) {
        rgb[ch] = toByte(inverse.m[ch][0] * yv + inverse.m[ch][1] * vv + inverse.m[ch][2] * uv);
      }
      for (int x = lineFirstColumn(t); x < lineFirstColumn(t) + 2; ++x) {
        std::uint8_t* p = out.data() + (y * kSourceWidth + x) * 3;
        std::copy(rgb, rgb + 3, p);
      }
    }
  }
}

}  // namespace kal
