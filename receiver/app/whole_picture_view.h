// The newest whole picture, the right way up and with colours as sent, at 1x,
// 2x or 4x (pixels kept sharp) or fitted to the space it has, with its time,
// channel shift, clock difference and quality on a line below it.
#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace kal {

enum class PictureZoom { One, Two, Four, Fit };

class WholePictureView : public QWidget {
  Q_OBJECT

 public:
  explicit WholePictureView(QWidget* parent = nullptr);

  void showPicture(const QImage& picture, const QString& caption);
  void setZoom(PictureZoom zoom);
  PictureZoom zoom() const { return zoom_; }
  const QImage& picture() const { return picture_; }
  QString caption() const;

 private:
  class Canvas;
  Canvas* canvas_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* caption_ = nullptr;
  QImage picture_;
  PictureZoom zoom_ = PictureZoom::Two;
};

}  // namespace kal
