/*
 * Keeps one fixed-size picture in RGB888 and paints it at the widget's top left; a new picture or
 * a black-out replaces it and schedules a repaint.
 */
#include "receiver/app/picture_area.h"

#include <QPainter>

#include "receiver/app/dialog_layout.h"

namespace kal {

PictureArea::PictureArea(QWidget* parent)
    : QWidget(parent), shown_(kPictureWidth, kPictureHeight, QImage::Format_RGB888) {
  shown_.fill(Qt::black);
  setFixedSize(kPictureWidth, kPictureHeight);
  // With this attribute Qt skips erasing the background, so the paint must cover the widget; the
  // full-size black image from the constructor does.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureArea::showPicture(const QImage& picture) {
  shown_ = picture.convertToFormat(QImage::Format_RGB888);
  update();
}

void PictureArea::blackOut() {
  shown_.fill(Qt::black);
  update();
}

void PictureArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, shown_);
}

}  // namespace kal
