// The picture area at the top of the viewer window: a canvas that keeps what
// was drawn on it until it is drawn over or blacked out.
#pragma once

#include <QImage>
#include <QWidget>

namespace kal {

class ViewerCanvas : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 513;  // wide enough for the Large drawing
  static constexpr int kHeight = 192;

  explicit ViewerCanvas(QWidget* parent = nullptr);

  const QImage& canvas() const { return canvas_; }
  void drawImage(int x, int y, const QImage& image);
  void fill(const QRect& rect, const QColor& colour);
  // Paints the changes now, so a screen grab right after sees them.
  void showNow();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage canvas_;
};

}  // namespace kal
