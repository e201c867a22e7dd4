// The two small camera dialogs: "Video source" chooses the capture device,
// "Video format" its capture size.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "platform/video/camera_input.h"

class QComboBox;

namespace kal {

class VideoSourceDialog : public QDialog {
  Q_OBJECT
 public:
  VideoSourceDialog(const CameraSettings& current, QWidget* parent = nullptr);
  // The chosen input, with the current capture size.
  CameraSettings settings() const;

 private:
  CameraSettings current_;
  QComboBox* device_;
};

class VideoFormatDialog : public QDialog {
  Q_OBJECT
 public:
  VideoFormatDialog(const CameraSettings& current, QWidget* parent = nullptr);
  CameraSettings settings() const;

 private:
  // The size typed or picked ("" for the driver's), nothing if it is no size.
  std::optional<std::string> chosenSize() const;

  CameraSettings current_;
  QComboBox* size_;
};

}  // namespace kal
