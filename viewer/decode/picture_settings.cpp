/*
 * Keeps brightness and contrast inside their slider ranges and keeps the undo pair that lets Undo
 * return to the last slider values after Default.
 */
#include "viewer/decode/picture_settings.h"

#include <algorithm>

namespace kal {

void movePictureSlider(PictureSettings& settings, PictureSlider slider, int value) {
  if (slider == PictureSlider::Brightness) {
    settings.brightness = std::clamp(value, 0, kMaxViewerBrightness);
  } else {
    settings.contrast = std::clamp(value, 0, kMaxViewerContrast);
  }
  // Both undo values are rewritten on every move: Default, then contrast 7, gives undo (512, 7).
  settings.undoBrightness = settings.brightness;
  settings.undoContrast = settings.contrast;
}

void restoreDefaultPicture(PictureSettings& settings) {
  settings.brightness = kStartViewerBrightness;
  settings.contrast = kStartViewerContrast;
}

void undoDefaultPicture(PictureSettings& settings) {
  settings.brightness = settings.undoBrightness;
  settings.contrast = settings.undoContrast;
}

}  // namespace kal
