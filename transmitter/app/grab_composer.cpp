/*
 * Composes the 160 x 128 picture area in an off-screen RGB32 image and extracts its middle 96
 * columns for sending. copyTo() and grabRegion() both read whatever the last compose() left in the
 * area. Before the first compose() the area is black.
 */
#include "transmitter/app/grab_composer.h"

#include <QPainter>
#include <QPen>

#include "transmitter/app/caption_painter.h"

namespace kal {

GrabComposer::GrabComposer() : area_(kPictureAreaWidth, kPictureAreaHeight, QImage::Format_RGB32) {
  area_.fill(Qt::black);
}

const QImage& GrabComposer::compose(const RgbPicture* source, const std::optional<std::u32string>& caption) {
  QPainter painter(&area_);
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (source && !source->empty()) {
    // Wraps the source bytes without copying, as rows of width * 3 bytes of RGB888. It is read
    // only within this call, while source is alive.
    const QImage frame(source->rgb.data(), source->width, source->height, source->width * 3, QImage::Format_RGB888);
    if (frame.size() == area_.size())
      painter.drawImage(0, 0, frame);
    else
      painter.drawImage(area_.rect(), frame);
  } else {
    // With no frame the area is cleared, so the previous frame and caption do not show under the
    // new caption and outline.
    area_.fill(Qt::black);
  }
  if (caption) drawCaption(painter, *caption);
  QPen pen(QColor(255, 255, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  const QPoint corners[] = {{kOutlineLeft, kOutlineTop},
                            {kOutlineLeft, kOutlineBottom},
                            {kOutlineRight, kOutlineBottom},
                            {kOutlineRight, kOutlineTop},
                            {kOutlineLeft, kOutlineTop}};
  painter.drawPolyline(corners, 5);
  return area_;
}

void GrabComposer::copyTo(CaptureBitmap bitmap) const {
  for (int y = 0; y < kSourceHeight; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(area_.constScanLine(y)) + kGrabLeft;
    // Rows go bottom-up: area row y = 0 fills bitmap row kSourceHeight - 1, and row kSourceHeight
    // - 1 fills bitmap row 0.
    std::uint8_t* row = bitmap.data() + static_cast<std::size_t>(kSourceHeight - 1 - y) * kCaptureRowBytes;
    for (int x = 0; x < kSourceWidth; ++x) {
      *row++ = static_cast<std::uint8_t>(qBlue(line[x]));
      *row++ = static_cast<std::uint8_t>(qGreen(line[x]));
      *row++ = static_cast<std::uint8_t>(qRed(line[x]));
    }
  }
}

QImage GrabComposer::grabRegion() const {
  return area_.copy(kGrabLeft, 0, kSourceWidth, kSourceHeight).convertToFormat(QImage::Format_RGB888);
}

}  // namespace kal
