// The picture area at the top left of the receiver window: shows the last drawn
// picture, or black after the window was repainted in the Small size until the
// next processed buffer draws again. A picture is made ready for the screen
// once, as it arrives, and the same picture again is not drawn again.
#pragma once

#include <QImage>
#include <QWidget>

namespace kal {

class ReceivedPictureArea : public QWidget {
  Q_OBJECT

 public:
  explicit ReceivedPictureArea(QWidget* parent = nullptr);

  // Shows a freshly drawn picture (288 x 192).
  void showPicture(const QImage& picture);
  // Blacks the whole area out.
  void blackOut();
  const QImage& shown() const { return shown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage shown_;
  QImage screen_;  // shown_ in the screen's own pixel format
};

}  // namespace kal
