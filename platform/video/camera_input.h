// A live camera (or any FFmpeg input standing in for one) read through
// libavdevice, sampled now and then for a preview.
#pragma once

#include <memory>
#include <string>

#include "platform/video/rgb_picture.h"

namespace kal {

struct CameraSettings {
  std::string format = "v4l2";         // FFmpeg input format name
  std::string device = "/dev/video0";  // device path or input URL
  std::string videoSize;               // capture size such as "640x480"; empty: the driver's

  // "FORMAT:URL", e.g. "lavfi:testsrc=size=320x240" or "v4l2:/dev/video1".
  // Text without a colon names a v4l2 device. False for an empty text.
  static bool parse(const std::string& text, CameraSettings& out);
};

class CameraInput {
 public:
  CameraInput();
  ~CameraInput();
  CameraInput(const CameraInput&) = delete;
  CameraInput& operator=(const CameraInput&) = delete;

  bool open(const CameraSettings& settings, std::string* error = nullptr);
  void close();
  bool isOpen() const;

  // The newest frame the camera has delivered, scaled to width x height.
  // A live device is drained of the frames queued since the last call, so the
  // preview never lags; other inputs give their next frame. False when no
  // frame has arrived yet.
  bool latestFrame(int width, int height, RgbPicture& out);
  // The camera's picture size (0 x 0 while closed).
  int width() const;
  int height() const;

 private:
  struct State;
  std::unique_ptr<State> d_;
};

}  // namespace kal
