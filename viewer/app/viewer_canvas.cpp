/*
 * Keeps an off-screen 513 x 192 image as the canvas's memory. drawImage and fill paint only into
 * that image, and paintEvent copies the exposed rectangle to the widget, so drawings survive being
 * covered.
 */
#include "viewer/app/viewer_canvas.h"

#include <QPaintEvent>
#include <QPainter>

namespace kal {

ViewerCanvas::ViewerCanvas(QWidget* parent) : QWidget(parent), canvas_(kWidth, kHeight, QImage::Format_RGB32) {
  canvas_.fill(Qt::black);
  // paintEvent covers every exposed pixel, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(kWidth, kHeight);
}

void ViewerCanvas::drawImage(int x, int y, const QImage& image) {
  QPainter painter(&canvas_);
  painter.drawImage(x, y, image);
}

void ViewerCanvas::fill(const QRect& rect, const QColor& colour) {
  QPainter painter(&canvas_);
  painter.fillRect(rect, colour);
}

void ViewerCanvas::showNow() {
  // repaint paints synchronously; a hidden canvas is skipped.
  if (isVisible()) repaint();
}

void ViewerCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect(), canvas_, event->rect());
}

}  // namespace kal
