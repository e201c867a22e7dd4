#include "receiver/whole/picture_refine.h"

#include <algorithm>

#include "receiver/carriers/carrier_index.h"

namespace kal {

void refinePicture(PictureValues& values) {
  for (int c = 0; c < kCarrierCount; ++c) {
    for (int t = 0; t < kPictureLines; ++t) {
      values.value[c][t] = static_cast<float>(std::clamp<double>(values.value[c][t], valueLow(c), valueHigh(c)));
    }
  }
}

}  // namespace kal
