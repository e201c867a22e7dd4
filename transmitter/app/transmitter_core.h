// The transmitter without its window: the picture sources, the frame stepping,
// the caption crawl, the grab and the making of each picture period. The
// dialog drives it from its commands and timers and shows pictureArea().
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "formats/picture_signal.h"
#include "platform/video/camera_input.h"
#include "platform/video/rgb_picture.h"
#include "platform/video/video_file.h"
#include "transmitter/app/frame_stepper.h"
#include "transmitter/app/grab_composer.h"
#include "transmitter/caption/caption_crawl.h"

namespace kal {

using PicturePeriod = std::span<const std::int16_t, kTxSamplesPerPicture>;

class TransmitterCore {
 public:
  TransmitterCore();

  // --- picture sources ---
  // Opens a video file (or still picture) at frame 0, frozen; ends camera use.
  // On failure the picture area is left empty, frame count 0, and `error` says why.
  bool openVideo(const std::string& path, std::string* error);
  const std::string& videoPath() const { return videoPath_; }
  bool videoOpen() const { return video_.isOpen(); }

  // Switches to the camera (or reconnects it). On failure the area stays
  // empty and `error` says why; camera use is entered all the same.
  bool startCamera(std::string* error);
  // Back to the video: the camera is released, the frame at the position shown.
  void stopCamera();
  bool cameraInUse() const { return cameraInUse_; }
  const CameraSettings& cameraSettings() const { return cameraSettings_; }
  // New device or capture size; reconnects when the camera is in use.
  bool setCameraSettings(const CameraSettings& settings, std::string* error);
  // The preview tick: takes the camera's newest frame. True if it changed.
  bool refreshCamera();

  // --- video position ---
  FrameStepper& stepper() { return stepper_; }
  const FrameStepper& stepper() const { return stepper_; }
  // Shows the frame at the stepper's position (the last frame for the
  // position equal to the frame count).
  void showPosition();
  // "Keep aspect": the video or camera picture fitted whole into the sent
  // columns, centred, instead of stretched to the picture area (the start).
  void setKeepAspect(bool keep);
  bool keepAspect() const { return keepAspect_; }

  // --- caption crawl ---
  CaptionCrawl& crawl() { return crawl_; }
  void setCaptionPath(std::string path) { captionPath_ = std::move(path); }
  // Whether the caption file could be read at the last grab.
  bool captionFileFound() const { return captionFound_; }

  // --- grab and signal ---
  // The crawl step, the composition of the area with caption and outline, and
  // the copy of its grab region into the capture bitmap.
  std::span<const std::uint8_t, kCaptureBitmapBytes> grab();
  // grab() and then the modulator: the next picture period.
  PicturePeriod makePeriod();

  // What the window shows in its picture area.
  const QImage& pictureArea() const { return composer_.area(); }
  QImage lastGrabRegion() const { return composer_.grabRegion(); }

 private:
  void recompose();

  VideoFile video_;
  std::string videoPath_;
  CameraInput camera_;
  CameraSettings cameraSettings_;
  bool cameraInUse_ = false;
  bool keepAspect_ = false;
  FrameStepper stepper_;
  CaptionCrawl crawl_;
  std::string captionPath_;
  bool captionFound_ = false;
  std::optional<std::u32string> caption_;  // the window drawn at the last grab
  RgbPicture source_;
  GrabComposer composer_;
  std::array<std::uint8_t, kCaptureBitmapBytes> bitmap_{};
  std::array<std::int16_t, kTxSamplesPerPicture> period_{};
};

}  // namespace kal
