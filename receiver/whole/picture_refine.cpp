#include "receiver/whole/picture_refine.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "receiver/carriers/carrier_index.h"

namespace kal {
namespace {

// Centre-weighted 3 x 3 kernel over neighbouring carriers (of one component)
// and neighbouring lines.
// Its entries are powers of two (see the weights in refinePicture).
constexpr double kKernel[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};

struct Group {
  int first, last;
};
constexpr std::array<Group, 3> kGroups = {
    {{0, kLumaCarriers - 1}, {kFirstRedIndex, kFirstBlueIndex - 1}, {kFirstBlueIndex, kCarrierCount - 1}}};

}  // namespace

void refinePicture(PictureValues& values) {
  auto& v = values.value;
  auto& var = values.variance;
  // A value beyond what can be sent is noise carried that far.
  for (int c = 0; c < kCarrierCount; ++c) {
    for (int t = 0; t < kPictureLines; ++t) {
      v[c][t] = static_cast<float>(std::clamp<double>(v[c][t], valueLow(c), valueHigh(c)));
    }
  }
  // Per value: the neighbourhood's mean, each neighbour weighed by the kernel
  // and by its own noise; how much the picture itself varies there (the
  // neighbourhood's spread less the noise); and from that, how much of the
  // value's own departure from the mean is picture rather than noise (a local
  // Wiener filter). A clean value is kept as it is; a noisy or faded one is
  // filled from its neighbours.
  const auto in = v;
  const auto noiseIn = var;
  // Each value's weight for a kernel entry of one; the entries are powers of
  // two, so an entry times this is the entry divided by the noise exactly.
  std::array<std::array<double, kPictureLines>, kCarrierCount> weight;
  for (int c = 0; c < kCarrierCount; ++c) {
    for (int t = 0; t < kPictureLines; ++t) weight[c][t] = 1.0 / (noiseIn[c][t] + 1e-4);
  }
  for (const Group& g : kGroups) {
    for (int c = g.first; c <= g.last; ++c) {
      for (int t = 0; t < kPictureLines; ++t) {
        double sw = 0.0, sv = 0.0, svv = 0.0, sn = 0.0, sk = 0.0;
        for (int dc = -1; dc <= 1; ++dc) {
          const int cc = c + dc;
          if (cc < g.first || cc > g.last) continue;
          for (int dt = -1; dt <= 1; ++dt) {
            const int tt = t + dt;
            if (tt < 0 || tt >= kPictureLines) continue;
            const double k = kKernel[dc + 1][dt + 1];
            const double w = k * weight[cc][tt];
            sw += w;
            sv += w * in[cc][tt];
            svv += w * in[cc][tt] * in[cc][tt];
            sn += k * noiseIn[cc][tt];
            sk += k;
          }
        }
        const double mean = sv / sw;
        const double spread = std::max(svv / sw - mean * mean, 0.0);
        const double noise = sn / sk;
        const double picture = std::max(spread - noise, 0.0);
        const double own = noiseIn[c][t];
        const double keep = picture / (picture + own + 1e-12);
        v[c][t] = static_cast<float>(std::clamp(mean + keep * (in[c][t] - mean), valueLow(c), valueHigh(c)));
        var[c][t] = static_cast<float>(keep * own);
      }
    }
  }
}

}  // namespace kal
