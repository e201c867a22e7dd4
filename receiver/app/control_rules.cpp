/*
 * Translates between the receiver settings and the controls of the main dialog. Trackbar positions
 * map linearly onto tuning, colour balance, saturation, brightness and contrast, and check-box or
 * menu commands toggle or set single settings. trackbarPosition and applyTrackbar undo each other
 * for each trackbar, so a position read back from the settings lands on the step the value came
 * from. The label texts are computed from the settings alone, so they can be rebuilt after any
 * change.
 */
#include "receiver/app/control_rules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "receiver/app/control_ids.h"

namespace kal {

namespace {

// Horizontal trackbars span 0..400 with 200 as their centre, so a centred thumb means a signed
// setting of zero; vertical trackbars span 0..256.
constexpr int kHorizontalMax = 400;
constexpr int kHorizontalMiddle = 200;
constexpr int kVerticalMax = 256;

}  // namespace

bool isHorizontalTrackbar(int id) {
  return id == kIdCoarseTune || id == kIdFineTune || id == kIdColourBalance || id == kIdSaturation;
}

// Any id other than brightness or contrast gets the horizontal range, including ids that are not
// trackbars.
TrackbarRange trackbarRange(int id) {
  if (id == kIdBrightness || id == kIdContrast) return {0, kVerticalMax};
  return {0, kHorizontalMax};
}

int trackbarPosition(const ReceiverSettings& s, int id) {
  switch (id) {
    // Coarse tune moves in tenths per step and fine tune in fiftieths, so a coarse setting of 1.5
    // sits at 215 and a fine setting of -0.5 at 175; lround picks the nearest step.
    case kIdCoarseTune: return kHorizontalMiddle + static_cast<int>(std::lround(s.coarseTune * 10.0));
    case kIdFineTune: return kHorizontalMiddle + static_cast<int>(std::lround(s.fineTune * 50.0));
    case kIdColourBalance: return s.colourBalance + kHorizontalMiddle;
    case kIdSaturation: return s.saturation;
    // Vertical trackbars are inverted: a brightness of 0 sits at position 256, and a contrast of
    // 178 at 78.
    case kIdBrightness: return kVerticalMax - s.brightness;
    case kIdContrast: return kVerticalMax - s.contrast;
    default: return 0;
  }
}

bool applyTrackbar(ReceiverSettings& s, int id, ScrollCode code, int position) {
  // Codes without a position, such as a released thumb or the end of a scroll, return false before
  // the id is looked at and leave every setting as it was.
  if (!carriesPosition(code)) return false;
  switch (id) {
    // Dividing undoes trackbarPosition: coarse position 0 gives -20 and 400 gives +20; fine
    // position 0 gives -4 and 201 gives 0.02.
    case kIdCoarseTune: s.coarseTune = static_cast<float>(position - kHorizontalMiddle) / 10.0f; return true;
    case kIdFineTune: s.fineTune = static_cast<float>(position - kHorizontalMiddle) / 50.0f; return true;
    case kIdColourBalance: s.colourBalance = position - kHorizontalMiddle; return true;
    case kIdSaturation: s.saturation = position; return true;
    // Position 0, the top of the vertical range, yields the largest value, 256.
    case kIdBrightness: s.brightness = kVerticalMax - position; return true;
    case kIdContrast: s.contrast = kVerticalMax - position; return true;
    default: return false;
  }
}

bool applyCommand(ReceiverSettings& s, int id) {
  switch (id) {
    case kIdHalfPixel:
      // 85/170 and 0/0 alternate: both offsets are on or both are off.
      s.subLineOffset2 = std::abs(s.subLineOffset2 - kSubLineOffset2);
      // Subtracting the constant and taking the magnitude turns 0 into the constant and the
      // constant into 0, e.g. abs(85 - 85) = 0 and abs(0 - 85) = 85.
      s.subLineOffset3 = std::abs(s.subLineOffset3 - kSubLineOffset3);
      return true;
    case kIdHorizontalFilter: s.horizontalFilter = !s.horizontalFilter; return true;
    case kIdVerticalInterpolation: s.verticalInterpolation = !s.verticalInterpolation; return true;
    case kIdNoiseFilter: s.noiseFilter = !s.noiseFilter; return true;
    // The three strength commands only choose a strength; whether the noise filter runs is left to
    // its own toggle.
    case kIdLightFilter: s.noiseStrength = kNoiseLight; return true;
    case kIdMediumFilter: s.noiseStrength = kNoiseMedium; return true;
    case kIdHeavyFilter: s.noiseStrength = kNoiseHeavy; return true;
    case kIdSmall: s.screenSize = ScreenSize::Small; return true;
    case kIdLarge: s.screenSize = ScreenSize::Large; return true;
    default: return false;
  }
}

// Any strength other than heavy or medium gets the light caption.
const char* noiseFilterCaption(NoiseStrength strength) {
  if (strength == kNoiseHeavy) return "Noise filter (heavy)";
  if (strength == kNoiseMedium) return "Noise filter (medium)";
  return "Noise filter (light)";
}

std::string tuneOffsetText(const ReceiverSettings& s) {
  char text[32];
  // One decimal is printed, so -0.04 becomes -0.0 and 23.96 becomes 24.0; snprintf stops at the
  // buffer's size.
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(s.frequencyOffset()));
  std::string result = text;
  // An offset that rounds to zero shows as 0.0, never as -0.0.
  if (result == "-0.0") result = "0.0";
  return result + " Hz";
}

// Shown as a signed whole number, e.g. -200 at the left end of its trackbar.
std::string colourBalanceText(const ReceiverSettings& s) { return std::to_string(s.colourBalance); }

std::string saturationText(const ReceiverSettings& s) {
  // Half the saturation as a whole number; an odd saturation's half rounds to
  // even, and 0 shows as "0%" rather than as an empty number.
  const long percent = std::lrint(s.saturation / 2.0);
  // For example, saturation 200 shows 100%, 201 also shows 100%, and 400 shows 200%.
  return std::to_string(percent) + "%";
}

}  // namespace kal
