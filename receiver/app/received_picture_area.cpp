#include "receiver/app/received_picture_area.h"

#include <QPainter>

#include "receiver/app/dialog_layout.h"

namespace kal {

ReceivedPictureArea::ReceivedPictureArea(QWidget* parent)
    : QWidget(parent), shown_(kPictureWidth, kPictureHeight, QImage::Format_RGB888) {
  shown_.fill(Qt::black);
  setFixedSize(kPictureWidth, kPictureHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ReceivedPictureArea::showPicture(const QImage& picture) {
  shown_ = picture.convertToFormat(QImage::Format_RGB888);
  update();
}

void ReceivedPictureArea::blackOut() {
  shown_.fill(Qt::black);
  update();
}

void ReceivedPictureArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, shown_);
}

}  // namespace kal
