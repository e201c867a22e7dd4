// What the simulated voice channel does to a sound: the settings of one run.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kal::channel {

// The two-path fading conditions used to test HF modems (CCIR 520).
enum class Fading { None, Good, Moderate, Poor };

// Delay of the second path and Doppler spread (two-sided, 2 sigma of the
// Gaussian Doppler spectrum) of each path's gain.
struct FadingProfile {
  double delaySeconds = 0.0;
  double dopplerSpreadHz = 0.0;
};

// good 0.5 ms / 0.1 Hz, moderate 1 ms / 0.5 Hz, poor 2 ms / 1 Hz; none 0 / 0.
FadingProfile fadingProfile(Fading fading);
// "none", "good", "moderate", "poor"; nullopt for any other name.
std::optional<Fading> fadingByName(std::string_view name);
const char* fadingName(Fading fading);

// The radio's pass band by default: the carriers reach 3487.5 Hz.
inline constexpr double kDefaultBandLowHz = 100.0;
inline constexpr double kDefaultBandHighHz = 3600.0;
// The noise bandwidth in which the signal-to-noise ratio is stated.
inline constexpr double kSnrBandwidthHz = 2500.0;

struct ChannelSettings {
  // Signal power (measured over the whole input) over the power of the noise
  // in 2500 Hz, in dB; no noise when absent.
  std::optional<double> snrDb;
  // Single-sideband tuning error: every frequency moves up by this much.
  double shiftHz = 0.0;
  // The shift changes by this much every second (a radio warming up): at
  // time t of the input it is shiftHz + driftHzPerSecond * t.
  double driftHzPerSecond = 0.0;
  // Sample-clock difference in parts per million: +P means the sending sound
  // card runs P ppm fast against the receiving one, so the received sound is
  // shorter by that factor and every tone is P ppm higher.
  double clockPpm = 0.0;
  Fading fading = Fading::None;
  // Everything random (noise, fading) follows from the seed alone.
  std::uint64_t seed = 1;
  // Pass band of the receiver; a low edge of 0 or a high edge at or above
  // half the sample rate leaves that side open.
  double bandLowHz = kDefaultBandLowHz;
  double bandHighHz = kDefaultBandHighHz;
};

}  // namespace kal::channel
