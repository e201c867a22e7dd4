#include "viewer/app/picture_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "viewer/app/viewer_geometry.h"

namespace kal {
namespace {

QSlider* makeSlider(QWidget* parent, int x, int width, int maximum) {
  auto* slider = new QSlider(Qt::Vertical, parent);
  slider->setGeometry(x, 15, width, 185);
  slider->setRange(0, maximum);
  slider->setTickPosition(QSlider::NoTicks);
  // Minimum at the top: moving up makes the picture brighter or stronger.
  slider->setInvertedAppearance(true);
  slider->setInvertedControls(true);
  return slider;
}

}  // namespace

PictureDialog::PictureDialog(PictureSettings& settings)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      settings_(settings) {
  setAttribute(Qt::WA_DeleteOnClose);
  // The program ends with its main window, whatever Picture dialogs are open.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle("Picture");
  setWindowIcon(viewerIcon());
  setFont(dialogFont());
  setFixedSize(dialogUnits(QSize(77, 175)));
  move(dialogUnits(QPoint(2, 2)));

  // The frames first, so the sliders and labels lie above them.
  (new QGroupBox(this))->setGeometry(dialogUnits(QRect(0, 0, 37, 135)));
  (new QGroupBox(this))->setGeometry(dialogUnits(QRect(36, 0, 37, 135)));
  (new QLabel("Brightness", this))->setGeometry(dialogUnits(QRect(1, 125, 35, 14)));
  (new QLabel("Contrast", this))->setGeometry(dialogUnits(QRect(42, 125, 35, 14)));

  brightness_ = makeSlider(this, 15, 24, kMaxViewerBrightness);
  brightness_->setObjectName("brightness");
  contrast_ = makeSlider(this, 70, 25, kMaxViewerContrast);
  contrast_->setObjectName("contrast");
  showSettings();

  // The buttons wrap their text onto two lines, as the narrow columns need.
  defaults_ = new QPushButton("Default\nsettings", this);
  defaults_->setObjectName("defaultSettings");
  defaults_->setAccessibleName("Default settings");
  defaults_->setGeometry(dialogUnits(QRect(0, 138, 37, 20)));
  undo_ = new QPushButton("Undo", this);
  undo_->setObjectName("undo");
  undo_->setGeometry(dialogUnits(QRect(37, 138, 37, 20)));

  // Programmatic moves are made under a signal blocker, so these only see the user.
  connect(brightness_, &QSlider::valueChanged, this,
          [this](int v) { movePictureSlider(settings_, PictureSlider::Brightness, v); });
  connect(contrast_, &QSlider::valueChanged, this,
          [this](int v) { movePictureSlider(settings_, PictureSlider::Contrast, v); });
  connect(defaults_, &QPushButton::clicked, this, [this] {
    restoreDefaultPicture(settings_);
    showSettings();
  });
  connect(undo_, &QPushButton::clicked, this, [this] {
    undoDefaultPicture(settings_);
    showSettings();
  });
}

void PictureDialog::showSettings() {
  const QSignalBlocker b(brightness_);
  const QSignalBlocker c(contrast_);
  brightness_->setValue(settings_.brightness);
  contrast_->setValue(settings_.contrast);
}

}  // namespace kal
