/*
 * Keeps one source picture in source_, taken from either a video file at the stepper's position or
 * the camera's newest frame. It is either stretched to the picture area or fitted whole when
 * keepAspect_ is set. Each change recomposes the area through composer_. grab() advances the
 * caption crawl one step, recomposes and copies the region into bitmap_, and makePeriod()
 * modulates that bitmap into period_. The returned spans view these member arrays, so every later
 * call overwrites what an earlier caller holds.
 */
#include "transmitter/app/transmitter_core.h"

#include "transmitter/app/picture_fit.h"
#include "transmitter/caption/caption_text.h"
#include "transmitter/signal/modulator.h"

namespace kal {

// Composes once so pictureArea() is valid before any source is opened.
TransmitterCore::TransmitterCore() : captionPath_(kCaptionFileName) { recompose(); }

bool TransmitterCore::openVideo(const std::string& path, std::string* error) {
  camera_.close();
  cameraInUse_ = false;
  videoPath_ = path;
  const bool ok = video_.open(path, error);
  // The stepper restarts even when opening fails, taking whatever frame count the file reports.
  stepper_.startVideo(video_.frameCount());
  showPosition();
  return ok;
}

bool TransmitterCore::startCamera(std::string* error) {
  cameraInUse_ = true;
  // Cleared before opening so a failed open leaves an empty area, not the last video frame.
  source_ = {};
  const bool ok = camera_.open(cameraSettings_, error);
  if (ok) refreshCamera();
  recompose();
  return ok;
}

void TransmitterCore::stopCamera() {
  camera_.close();
  cameraInUse_ = false;
  showPosition();
}

bool TransmitterCore::setCameraSettings(const CameraSettings& settings, std::string* error) {
  cameraSettings_ = settings;
  // When the camera is off, the settings are only stored for the next startCamera().
  if (!cameraInUse_) return true;
  return startCamera(error);
}

bool TransmitterCore::refreshCamera() {
  if (!cameraInUse_ || !camera_.isOpen()) return false;
  if (keepAspect_) {
    const FitPlace place = fitIntoSentColumns(camera_.width(), camera_.height());
    RgbPicture scaled;
    // A failed frame leaves source_ as it was, so the preview keeps its last picture.
    if (place.width <= 0 || !camera_.latestFrame(place.width, place.height, scaled)) return false;
    source_ = placeFitted(scaled, place);
  } else if (!camera_.latestFrame(kPictureAreaWidth, kPictureAreaHeight, source_)) {
    return false;
  }
  recompose();
  return true;
}

void TransmitterCore::showPosition() {
  // While the camera is in use, its preview ticks own source_.
  if (cameraInUse_) return;
  if (keepAspect_ && video_.isOpen()) {
    const FitPlace place = fitIntoSentColumns(video_.width(), video_.height());
    RgbPicture scaled;
    if (place.width > 0 && video_.frame(stepper_.position(), place.width, place.height, scaled))
      source_ = placeFitted(scaled, place);
    else
      source_ = {};
  } else if (!video_.isOpen() || !video_.frame(stepper_.position(), kPictureAreaWidth, kPictureAreaHeight, source_)) {
    source_ = {};
  }
  recompose();
}

void TransmitterCore::setKeepAspect(bool keep) {
  keepAspect_ = keep;
  showPosition();  // the camera follows with its next preview frame
}

// Uses the caption from the last grab without stepping the crawl, so preview redraws never advance
// it.
void TransmitterCore::recompose() { composer_.compose(&source_, crawl_.on() ? caption_ : std::nullopt); }

std::span<const std::uint8_t, kCaptureBitmapBytes> TransmitterCore::grab() {
  // The caption file is read again and the crawl moves once per call, so grab() must run once per
  // picture.
  caption_ = crawl_.step(readCaptionFile(captionPath_, &captionFound_));
  composer_.compose(&source_, caption_);
  composer_.copyTo(bitmap_);
  return bitmap_;
}

PicturePeriod TransmitterCore::makePeriod() {
  modulate(grab(), period_);
  return period_;
}

}  // namespace kal
