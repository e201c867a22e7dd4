// Pictures for the kalvox commands that read, draw or write them with Qt:
// writing a picture by its file extension, and an application object for
// drawing without a display. Kept apart from cli_support.h so that commands
// without pictures run without Qt.
#pragma once

#include <memory>
#include <string>

class QImage;
class QGuiApplication;

namespace kal::cli {

// Writes `image` to `path` in the format its extension names (.png, .ppm,
// .bmp), atomically: the picture is encoded in memory and written with every
// write checked. Throws CommandError for another extension or a failed write.
void writeImage(const QImage& image, const std::string& path);

// A QGuiApplication for commands that draw text or use image plugins without
// a display: uses the offscreen platform unless QT_QPA_PLATFORM is set.
class OffscreenGui {
 public:
  OffscreenGui();
  ~OffscreenGui();
  OffscreenGui(const OffscreenGui&) = delete;
  OffscreenGui& operator=(const OffscreenGui&) = delete;

 private:
  int argc_ = 1;
  char name_[7] = "kalvox";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QGuiApplication> app_;
};

}  // namespace kal::cli
