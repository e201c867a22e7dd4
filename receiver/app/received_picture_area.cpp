/*
 * Shows one fixed-size picture, keeping it twice: in RGB888 for comparison and for shown(), and in
 * RGB32 for painting. The conversion happens once per new picture, so each paint only blits
 * screen_. An identical picture is dropped before any conversion or repaint.
 */
#include "receiver/app/received_picture_area.h"

#include <QPainter>

#include "receiver/app/dialog_layout.h"

namespace kal {

ReceivedPictureArea::ReceivedPictureArea(QWidget* parent)
    : QWidget(parent),
      shown_(kPictureWidth, kPictureHeight, QImage::Format_RGB888),
      screen_(kPictureWidth, kPictureHeight, QImage::Format_RGB32) {
  shown_.fill(Qt::black);
  screen_.fill(Qt::black);
  setFixedSize(kPictureWidth, kPictureHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ReceivedPictureArea::showPicture(const QImage& picture) {
  QImage shown = picture.convertToFormat(QImage::Format_RGB888);
  // Comparison is by pixels, so an unchanged picture costs one conversion and no repaint.
  if (shown == shown_) return;
  shown_ = std::move(shown);
  screen_ = shown_.convertToFormat(QImage::Format_RGB32);
  update();
}

void ReceivedPictureArea::blackOut() {
  shown_.fill(Qt::black);
  // Rebuilt at shown_'s size rather than filled in place, since showPicture may have changed that
  // size.
  screen_ = QImage(shown_.size(), QImage::Format_RGB32);
  screen_.fill(Qt::black);
  update();
}

void ReceivedPictureArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, screen_);
}

}  // namespace kal
