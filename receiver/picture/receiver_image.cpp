/*
 * Turns the display buffer into a 288 x 192 QImage. The small picture copies the RGB that the
 * buffer draws, row by row. The large one crops a rectangle of that image and stretches it back to
 * full size. drawnImage picks one of the two by the screen size setting.
 */
#include "receiver/picture/receiver_image.h"

#include <cstring>
#include <vector>

namespace kal {

QImage smallImage(const DisplayBuffer& display) {
  std::vector<std::uint8_t> rgb(kBitmapWidth * kBitmapHeight * 3);
  display.drawSmall(std::span<std::uint8_t, kBitmapWidth * kBitmapHeight * 3>(rgb.data(), rgb.size()));
  QImage image(kBitmapWidth, kBitmapHeight, QImage::Format_RGB888);
  for (int y = 0; y < kBitmapHeight; ++y) {
    // Rows are copied one at a time because a QImage scanline may be padded past width * 3 bytes.
    std::memcpy(image.scanLine(y), rgb.data() + y * kBitmapWidth * 3, kBitmapWidth * 3);
  }
  return image;
}

QImage largeImage(const DisplayBuffer& display) {
  // The source rectangle counts rows from the bottom; the image is top-down.
  const QRect source(kLargeSource.x, kBitmapHeight - kLargeSource.y - kLargeSource.height, kLargeSource.width,
                     kLargeSource.height);
  return smallImage(display).copy(source).scaled(kBitmapWidth, kBitmapHeight, Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation);
}

QImage drawnImage(const DisplayBuffer& display, ScreenSize size) {
  return size == ScreenSize::Large ? largeImage(display) : smallImage(display);
}

}  // namespace kal
