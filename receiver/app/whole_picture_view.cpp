/*
 * Shows one picture and its caption, with the picture in a scroll area at the chosen zoom. Canvas
 * reads picture_ and zoom_ from its owning view on every paint. setZoom either fixes the canvas to
 * the zoomed source size, so the scroll area scrolls it, or lets it stretch with the area for Fit.
 * showPicture and setZoom only store their input and ask for a repaint.
 */
#include "receiver/app/whole_picture_view.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "formats/picture_signal.h"

namespace kal {

// Draws the picture at a whole zoom factor, or fitted with its shape kept.
class WholePictureView::Canvas : public QWidget {
 public:
  explicit Canvas(WholePictureView* view) : view_(view) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage& picture = view_->picture_;
    if (picture.isNull()) return;
    QSize size = picture.size();
    switch (view_->zoom_) {
      case PictureZoom::One: break;
      case PictureZoom::Two: size *= 2; break;
      case PictureZoom::Four: size *= 4; break;
      case PictureZoom::Fit: size.scale(this->size(), Qt::KeepAspectRatio); break;
    }
    // Centres the drawn picture in the canvas; a picture larger than the canvas gets negative
    // offsets and is cut evenly on both sides.
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    // Smoothing only when fitted; whole factors keep pixels sharp.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, view_->zoom_ == PictureZoom::Fit);
    painter.drawImage(target, picture);
  }

 private:
  WholePictureView* view_;
};

WholePictureView::WholePictureView(QWidget* parent) : QWidget(parent) {
  canvas_ = new Canvas(this);
  scroll_ = new QScrollArea(this);
  scroll_->setWidget(canvas_);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setFrameShape(QFrame::NoFrame);
  // Leaves room for the picture at 2x plus 4 pixels.
  scroll_->setMinimumSize(2 * kSourceWidth + 4, 2 * kSourceHeight + 4);
  caption_ = new QLabel(tr("No whole picture yet"), this);
  caption_->setTextFormat(Qt::PlainText);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_, 1);
  layout->addWidget(caption_);
  // Gives the canvas its size for the default zoom before anything is shown.
  setZoom(zoom_);
}

void WholePictureView::setZoom(PictureZoom zoom) {
  zoom_ = zoom;
  const bool fit = zoom == PictureZoom::Fit;
  scroll_->setWidgetResizable(fit);
  if (!fit) {
    const int factor = zoom == PictureZoom::One ? 1 : zoom == PictureZoom::Two ? 2 : 4;
    canvas_->setFixedSize(kSourceWidth * factor, kSourceHeight * factor);
  } else {
    // setFixedSize set both limits, so they are cleared to let the resizable scroll area stretch
    // the canvas.
    canvas_->setMinimumSize(0, 0);
    canvas_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  canvas_->update();
}

void WholePictureView::showPicture(const QImage& picture, const QString& caption) {
  picture_ = picture;
  caption_->setText(caption);
  canvas_->update();
}

QString WholePictureView::caption() const { return caption_->text(); }

}  // namespace kal
