// The viewer's two picture settings, brightness and contrast, with the values
// that "Undo" brings back after "Default settings".
#pragma once

namespace kal {

inline constexpr int kMaxViewerBrightness = 512;
inline constexpr int kMaxViewerContrast = 20;
inline constexpr int kStartViewerBrightness = 512;  // offset 256 - b = -256
inline constexpr int kStartViewerContrast = 0;      // gain (20 - c) / 10 = 2

struct PictureSettings {
  int brightness = kStartViewerBrightness;  // 0..512
  int contrast = kStartViewerContrast;      // 0..20
  int undoBrightness = kStartViewerBrightness;
  int undoContrast = kStartViewerContrast;
};

enum class PictureSlider { Brightness, Contrast };

// A slider was moved by the user: the setting takes the slider's value (limited
// to its range) and both undo values follow the current settings, so "Undo"
// only ever takes back a "Default settings" made after the last slider move.
void movePictureSlider(PictureSettings& settings, PictureSlider slider, int value);

// "Default settings": start values back; the undo values stay as they are.
void restoreDefaultPicture(PictureSettings& settings);

// "Undo": the settings return to the undo values.
void undoDefaultPicture(PictureSettings& settings);

}  // namespace kal
