// The whole simulated channel on tones and carrier combs: where the tones go,
// how long the sound becomes, how much noise is added, and that a seed
// repeats a run exactly.
#include "channel/channel_simulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace kal::channel {
namespace {

// A sine of the given amplitude starting at phase 0, seconds * rate samples long.
std::vector<float> tone(double hz, double rate, double seconds, double amplitude = 8000.0) {
  std::vector<float> s(static_cast<std::size_t>(seconds * rate));
  for (std::size_t n = 0; n < s.size(); ++n) {
    s[n] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * n / rate));
  }
  return s;
}

// Carriers every 37.5 Hz from 375 Hz to 3487.5 Hz, like the picture signal.
std::vector<float> comb(double rate, double seconds) {
  std::vector<float> s(static_cast<std::size_t>(seconds * rate));
  for (int k = 10; k <= 93; ++k) {
    for (std::size_t n = 0; n < s.size(); ++n) {
      // Adding k radians gives each carrier its own starting phase.
      s[n] += static_cast<float>(1200.0 * std::sin(2.0 * std::numbers::pi * 37.5 * k * n / rate + k));
    }
  }
  return s;
}

// Frequency of a clean tone from its rising zero crossings (interpolated),
// over the middle of the sound so that the ends of the filters stay out.
double measuredFrequency(const std::vector<float>& s, double rate) {
  const std::size_t from = s.size() / 10, to = s.size() - s.size() / 10;
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t n = from; n + 1 < to; ++n) {
    if (s[n] < 0 && s[n + 1] >= 0) {
      // Linear interpolation between n and n + 1: s[n] = -1 and s[n + 1] = 3 put the crossing at n
      // + 0.25.
      const double t = n + s[n] / (s[n] - s[n + 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  // crossings - 1 whole periods span last - first samples: 1001 crossings 9600 samples apart at
  // 9600/s give 1000 Hz.
  return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

// Power of `s` at `hz` (a single-frequency DFT over the middle of the sound).
double powerAt(const std::vector<float>& s, double hz, double rate) {
  const std::size_t from = s.size() / 10, to = s.size() - s.size() / 10;
  std::complex<double> sum;
  for (std::size_t n = from; n < to; ++n) sum += std::polar(double(s[n]), -2.0 * std::numbers::pi * hz * n / rate);
  // For a sine of amplitude A the sum has magnitude about N A / 2, so the result is A^2 / 4, which
  // is 16e6 for the default 8000, the level the tests compare with.
  return std::norm(sum) / std::pow(double(to - from), 2);
}

TEST(ChannelSimulator, ShiftMovesEveryToneByTheShift) {
  struct Case {
    double rate, tone, shift;
  } cases[] = {
      {48000, 1000, 0},    {48000, 1000, 7},    {48000, 1000, -7},    {48000, 1000, 37.5},
      {48000, 1000, 61.3}, {48000, 1000, -150}, {48000, 400, -150},   {48000, 3200, 150},
      {9600, 1000, 24.5},  {9600, 375, -150},   {9600, 2000, 150.25}, {44100, 1500, -37.5},
  };
  for (const Case& c : cases) {
    ChannelSettings settings;
    settings.shiftHz = c.shift;
    const std::vector<float> out = simulateChannel(tone(c.tone, c.rate, 4.0), c.rate, settings);
    // Without a clock difference the output is exactly as long as the input.
    ASSERT_EQ(out.size(), std::size_t(4.0 * c.rate));
    EXPECT_NEAR(measuredFrequency(out, c.rate), c.tone + c.shift, 0.01) << c.rate << " " << c.tone << " " << c.shift;
    // A single sideband: no image on the other side of the tone, and the
    // tone's level kept.
    const double kept = powerAt(out, c.tone + c.shift, c.rate);
    EXPECT_NEAR(10 * std::log10(kept / (8000.0 * 8000.0 / 4)), 0.0, 0.2) << c.tone << " " << c.shift;
    if (c.shift != 0) {
      // The image at tone - shift must be more than 40 dB below the shifted tone.
      EXPECT_LT(powerAt(out, c.tone - c.shift, c.rate), kept * 1e-4) << c.tone << " " << c.shift;
    }
  }
}

TEST(ChannelSimulator, DriftMovesTheShiftOverTime) {
  for (const double drift : {0.2, -0.5}) {
    ChannelSettings settings;
    settings.shiftHz = 30;
    settings.driftHzPerSecond = drift;
    // Expected 1030 + drift * t Hz: drift -0.5 at 18 s gives 1021 Hz. The drift is linear, so the
    // window's average equals the frequency at its centre.
    const std::vector<float> out = simulateChannel(tone(1000, 9600, 20.0), 9600, settings);
    for (const double at : {2.0, 10.0, 18.0}) {
      // One second around `at`; the measure uses its middle 0.8 s.
      const std::vector<float> part(out.begin() + std::ptrdiff_t((at - 0.5) * 9600),
                                    out.begin() + std::ptrdiff_t((at + 0.5) * 9600));
      EXPECT_NEAR(measuredFrequency(part, 9600), 1030 + drift * at, 0.01) << drift << " at " << at;
    }
  }
}

TEST(ChannelSimulator, UnshiftedCombPassesUnchanged) {
  for (const double rate : {48000.0, 9600.0}) {
    const std::vector<float> in = comb(rate, 2.0);
    const std::vector<float> out = simulateChannel(in, rate, ChannelSettings{});
    ASSERT_EQ(out.size(), in.size());
    double error = 0;
    for (std::size_t n = in.size() / 10; n < in.size() - in.size() / 10; ++n) error += std::pow(out[n] - in[n], 2);
    error /= double(in.size() - in.size() / 5);
    // The error must be 40 dB below the comb's power; the comb, 375 to 3487.5 Hz, lies inside the
    // default 100 to 3600 Hz band.
    EXPECT_LT(10 * std::log10(error / meanPower(in)), -40.0) << rate;
  }
}

TEST(ChannelSimulator, PassBandRemovesWhatLiesOutside) {
  for (const double hz : {10.0, 4300.0}) {
    const std::vector<float> out = simulateChannel(tone(hz, 48000, 2.0), 48000, ChannelSettings{});
    // 10 Hz lies below the 100 Hz low edge and 4300 Hz above the 3600 Hz high edge; each must come
    // out 50 dB below the tone's A^2 / 4.
    EXPECT_LT(powerAt(out, hz, 48000), 8000.0 * 8000.0 / 4 * 1e-5) << hz;
  }
  ChannelSettings wide;
  wide.bandLowHz = 0;
  // A low edge of 0 and a high edge at half of 48000 leave both sides open, so 4200 Hz passes
  // within 5% of its power.
  wide.bandHighHz = 24000;
  const std::vector<float> out = simulateChannel(tone(4200, 48000, 2.0), 48000, wide);
  EXPECT_NEAR(powerAt(out, 4200, 48000), 8000.0 * 8000.0 / 4, 8000.0 * 8000.0 / 4 * 0.05);
}

TEST(ChannelSimulator, ClockDifferenceStretchesTheSound) {
  struct Case {
    double rate, ppm;
  } cases[] = {{48000, 1000}, {48000, -1000}, {48000, 250}, {9600, -1000}, {9600, 5000}};
  for (const Case& c : cases) {
    ChannelSettings settings;
    settings.clockPpm = c.ppm;
    const std::vector<float> in = tone(1000, c.rate, 5.0);
    const std::vector<float> out = simulateChannel(in, c.rate, settings);
    const double factor = 1.0 + c.ppm * 1e-6;
    // Example: 5 s at 48000/s with +1000 ppm is 240000 / 1.001, about 239760 samples, allowed
    // within 2; the 1000 Hz tone becomes 1001 Hz.
    EXPECT_NEAR(double(out.size()), in.size() / factor, 2.0) << c.rate << " " << c.ppm;
    EXPECT_NEAR(measuredFrequency(out, c.rate), 1000 * factor, 0.002) << c.rate << " " << c.ppm;
  }
}

TEST(ChannelSimulator, NoiseMeetsTheSignalToNoiseRatioIn2500Hz) {
  for (const double rate : {48000.0, 9600.0}) {
    const std::vector<float> in = comb(rate, 3.0);
    const double signal = meanPower(in);
    ChannelSettings clean;
    clean.shiftHz = 12.5;
    // Noise is added after the shift and before the linear band filter, so out - reference leaves
    // only the filtered noise.
    const std::vector<float> reference = simulateChannel(in, rate, clean);
    for (const double snr : {30.0, 10.0, 6.0, 0.0}) {
      ChannelSettings noisy = clean;
      noisy.snrDb = snr;
      noisy.seed = 7;
      const std::vector<float> out = simulateChannel(in, rate, noisy);
      ASSERT_EQ(out.size(), reference.size());
      std::vector<float> noise(out.size());
      for (std::size_t n = 0; n < out.size(); ++n) noise[n] = out[n] - reference[n];
      // White noise through the 100..3600 Hz pass band: 3500 Hz of it.
      const double in2500 = meanPower(noise) * 2500.0 / 3500.0;
      // Example: a measured noise power of 700 in the band counts as 500 in 2500 Hz.
      EXPECT_NEAR(10 * std::log10(signal / in2500), snr, 0.5) << rate << " " << snr;
    }
  }
}

TEST(ChannelSimulator, FadingChangesTheLevelOverTime) {
  const double rate = 9600;
  const std::vector<float> in = tone(1500, rate, 60.0);
  struct Case {
    Fading fading;
    double minSwingDb;
  } cases[] = {{Fading::None, 0.0}, {Fading::Good, 3.0}, {Fading::Moderate, 10.0}, {Fading::Poor, 10.0}};
  for (const Case& c : cases) {
    ChannelSettings settings;
    settings.fading = c.fading;
    const std::vector<float> out = simulateChannel(in, rate, settings);
    ASSERT_EQ(out.size(), in.size());
    // Level of each tenth of a second, leaving the ends out.
    double lowest = 1e300, highest = 0;
    // Windows of 960 samples, 0.1 s at 9600/s, from 1 s in to at least 1.1 s before the end.
    for (std::size_t from = 960 * 10; from + 960 * 11 < out.size(); from += 960) {
      const double p = meanPower(std::span<const float>(out).subspan(from, 960));
      lowest = std::min(lowest, p);
      highest = std::max(highest, p);
    }
    const double swingDb = 10 * std::log10(highest / lowest);
    if (c.fading == Fading::None) {
      // Without fading the level of a steady tone must stay within 0.1 dB.
      EXPECT_LT(swingDb, 0.1);
    } else {
      EXPECT_GT(swingDb, c.minSwingDb) << fadingName(c.fading);
    }
  }
}

TEST(ChannelSimulator, SameSeedSameOutput) {
  const std::vector<float> in = comb(9600, 2.0);
  ChannelSettings settings;
  settings.snrDb = 6;
  settings.shiftHz = -41;
  settings.clockPpm = 300;
  settings.fading = Fading::Moderate;
  settings.seed = 12345;
  const std::vector<float> a = simulateChannel(in, 9600, settings);
  const std::vector<float> b = simulateChannel(in, 9600, settings);
  // The floats must be exactly equal, since the noise, fading and resampling all repeat with the
  // seed.
  EXPECT_EQ(a, b);
  settings.seed = 12346;
  // The next seed must already give a different output.
  EXPECT_NE(simulateChannel(in, 9600, settings), a);
}

TEST(ChannelSimulator, StreamingInPiecesGivesTheWholeRun) {
  const std::vector<float> in = comb(9600, 2.0);
  ChannelSettings settings;
  settings.snrDb = 10;
  settings.shiftHz = 80;
  settings.clockPpm = -700;
  settings.fading = Fading::Poor;
  const std::vector<float> whole = simulateChannel(in, 9600, settings);
  ChannelSimulator channel(settings, 9600, meanPower(in));
  std::vector<float> pieces;
  // Pieces of 1001 samples with a shorter last one, so the blocks through the filters differ from
  // the whole run's single block.
  for (std::size_t from = 0; from < in.size(); from += 1001) {
    channel.process(std::span<const float>(in).subspan(from, std::min<std::size_t>(1001, in.size() - from)), pieces);
  }
  channel.finish(pieces);
  ASSERT_EQ(pieces.size(), whole.size());
  // The tolerance allows small rounding differences between the two ways of splitting the sound.
  for (std::size_t n = 0; n < whole.size(); ++n) ASSERT_NEAR(pieces[n], whole[n], 1e-2f) << n;
}

TEST(ChannelSimulator, SettingsTheRateCannotCarryAreRefused) {
  ChannelSettings shift;
  shift.shiftHz = 5000;
  // A 5000 Hz shift is above 4800 Hz, half of 9600.
  EXPECT_THROW(ChannelSimulator(shift, 9600, 1.0), std::invalid_argument);
  ChannelSettings band;
  band.bandLowHz = 5000;
  band.bandHighHz = 6000;
  // The low edge of 5000 Hz starts above half the rate.
  EXPECT_THROW(ChannelSimulator(band, 9600, 1.0), std::invalid_argument);
  ChannelSettings upsideDown;
  upsideDown.bandLowHz = 3000;
  upsideDown.bandHighHz = 2000;
  // A low edge above the high edge is refused by the band filter.
  EXPECT_THROW(ChannelSimulator(upsideDown, 48000, 1.0), std::invalid_argument);
}

TEST(ChannelSimulator, Pcm16RoundsAndClips) {
  std::vector<std::int16_t> out;
  const float in[] = {0.4f, -0.6f, 40000.0f, -40000.0f, 32767.4f, NAN};
  // Only 40000 and -40000 clip; 32767.4 rounds to 32767 within range, and NaN becomes 0 without
  // being counted.
  EXPECT_EQ(toPcm16(in, out), 2u);
  EXPECT_EQ(out, (std::vector<std::int16_t>{0, -1, 32767, -32768, 32767, 0}));
}

}  // namespace
}  // namespace kal::channel
