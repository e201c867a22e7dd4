// The Picture dialog: brightness and contrast sliders with "Default settings"
// and "Undo". Several may be open at once; all change the same settings, and
// each shows the values as they were when it opened.
#pragma once

#include <QWidget>

#include "viewer/decode/picture_settings.h"

class QPushButton;
class QSlider;

namespace kal {

class PictureDialog : public QWidget {
  Q_OBJECT
 public:
  explicit PictureDialog(PictureSettings& settings);

  QSlider* brightnessSlider() const { return brightness_; }
  QSlider* contrastSlider() const { return contrast_; }
  QPushButton* defaultButton() const { return defaults_; }
  QPushButton* undoButton() const { return undo_; }

 private:
  void showSettings();

  PictureSettings& settings_;
  QSlider* brightness_;
  QSlider* contrast_;
  QPushButton* defaults_;
  QPushButton* undo_;
};

}  // namespace kal
