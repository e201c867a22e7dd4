// The picture area composed off screen, and the grab of its middle into the
// capture bitmap the modulator reads.
#pragma once

#include <QImage>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "formats/picture_signal.h"
#include "platform/video/rgb_picture.h"

namespace kal {

using CaptureBitmap = std::span<std::uint8_t, kCaptureBitmapBytes>;

// The yellow outline drawn before every grab, from (32, 20) to (130, 96).
inline constexpr int kOutlineLeft = 32;
inline constexpr int kOutlineTop = 20;
inline constexpr int kOutlineRight = 130;
inline constexpr int kOutlineBottom = 96;

class GrabComposer {
 public:
  GrabComposer();

  // The picture area: the source frame stretched to 160 x 128 (black when there
  // is none), then the caption window when there is one, then the outline.
  const QImage& compose(const RgbPicture* source, const std::optional<std::u32string>& caption);
  const QImage& area() const { return area_; }

  // The grab region (96 x 128 at (32, 0)) of the last composed area in the
  // capture bitmap layout: bottom-up rows of blue, green, red bytes.
  void copyTo(CaptureBitmap bitmap) const;
  // The grab region as a picture, for saving.
  QImage grabRegion() const;

 private:
  QImage area_;
};

}  // namespace kal
