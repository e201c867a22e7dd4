// The receiver settings: the plain values through which the controls steer the
// processing of every capture buffer. Start values are those of a fresh start;
// nothing is saved between runs.
#pragma once

namespace kal {

// Noise filter blend: stored = (keep * old + new) / divisor, keep = divisor - 1.
struct NoiseStrength {
  int keep = 1;
  int divisor = 2;
  friend bool operator==(const NoiseStrength&, const NoiseStrength&) = default;
};
inline constexpr NoiseStrength kNoiseLight{1, 2};
inline constexpr NoiseStrength kNoiseMedium{3, 4};
inline constexpr NoiseStrength kNoiseHeavy{15, 16};

enum class ScreenSize { Small, Large };

// Sub-line window offsets, in samples, while "+ half pixel" is on.
inline constexpr int kSubLineOffset2 = 85;
inline constexpr int kSubLineOffset3 = 170;

struct ReceiverSettings {
  float fineTune = 0.0f;                 // Hz, -4.0..+4.0 in steps of 0.02
  float coarseTune = 0.0f;               // Hz, -20.0..+20.0 in steps of 0.1
  int colourBalance = 67;                // -200..+200
  int subLineOffset2 = kSubLineOffset2;  // 85 or 0
  int subLineOffset3 = kSubLineOffset3;  // 170 or 0
  int saturation = 200;                  // 0..400
  int contrast = 178;                    // 0..256
  int brightness = 0;                    // 0..256
  bool noiseFilter = false;
  NoiseStrength noiseStrength = kNoiseLight;
  bool horizontalFilter = false;
  bool verticalInterpolation = false;
  ScreenSize screenSize = ScreenSize::Small;

  // The frequency offset the mixer applies, single precision, -24..+24 Hz.
  float frequencyOffset() const { return fineTune + coarseTune; }
  bool halfPixel() const { return subLineOffset2 != 0; }
};

}  // namespace kal
