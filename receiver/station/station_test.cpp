// The station's arithmetic: the waterfall shows a tone where it is and at its
// level, weak carriers stand out of the noise in colour, the level meter reads
// dBFS and clipping, and the gallery keeps good pictures under time names.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "receiver/station/carrier_markers.h"
#include "receiver/station/gallery_policy.h"
#include "receiver/station/input_level.h"
#include "receiver/station/waterfall_colours.h"
#include "receiver/station/waterfall_rows.h"

namespace kal {
namespace {

std::vector<std::int16_t> tone(double hz, double amplitude, int count, double noise = 0.0, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0.0, noise);
  std::vector<std::int16_t> out(count);
  for (int i = 0; i < count; ++i) {
    const double v = amplitude * std::sin(2.0 * std::numbers::pi * hz * i / 9600.0) + (noise > 0 ? gauss(rng) : 0.0);
    out[i] = static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
  }
  return out;
}

int brightness(std::uint32_t argb) { return ((argb >> 16) & 255) + ((argb >> 8) & 255) + (argb & 255); }

TEST(WaterfallRows, ToneLandsInItsColumnAtItsLevel) {
  struct Case {
    double hz, amplitude, expectDb;
  };
  const Case cases[] = {{1500.0, 32767.0, 0.0}, {375.0, 3277.0, -20.0}, {3487.5, 1200.0, -28.7}};
  for (const Case& c : cases) {
    WaterfallRows spectrum(400);
    std::vector<float> rows;
    const int made = spectrum.push(tone(c.hz, c.amplitude, 9600), rows);
    // One second: a row every 768 samples once the first 2048 are in.
    EXPECT_EQ(made, (9600 - 2048) / 768 + 1) << c.hz;
    ASSERT_EQ(rows.size(), std::size_t(made) * 400);
    const std::vector<float> last(rows.end() - 400, rows.end());
    const auto peak = std::max_element(last.begin(), last.end());
    const double peakHz = spectrum.columnHz((peak - last.begin()) + 0.5);
    EXPECT_NEAR(peakHz, c.hz, 10.0) << c.hz;
    // A tone between two bins loses up to 1.4 dB in the Hann window.
    EXPECT_NEAR(*peak, c.expectDb, 1.5) << c.hz;
  }
  EXPECT_GE(WaterfallRows(400).rowsPerSecond(), 10.0);
}

TEST(WaterfallRows, RowsDoNotDependOnHowSamplesArrive) {
  const std::vector<std::int16_t> samples = tone(900.0, 8000.0, 20000, 300.0);
  WaterfallRows whole(300), pieces(300);
  std::vector<float> a, b;
  whole.push(samples, a);
  for (std::size_t at = 0; at < samples.size(); at += 333)
    pieces.push(std::span(samples).subspan(at, std::min<std::size_t>(333, samples.size() - at)), b);
  EXPECT_EQ(a, b);
}

TEST(WaterfallColours, WeakCarrierOnNoiseShows) {
  // A carrier only 6 dB above the noise floor still colours clearly brighter than the noise beside it.
  std::vector<float> row(400, -80.0f);
  row[200] = -74.0f;
  row[300] = -40.0f;
  WaterfallColours colours;
  std::vector<std::uint32_t> argb(row.size());
  for (int i = 0; i < 20; ++i) colours.colourRow(row, argb);
  EXPECT_NEAR(colours.floor(), -80.0f, 0.01f);
  EXPECT_GT(brightness(argb[200]), brightness(argb[199]) + 60);
  EXPECT_GT(brightness(argb[300]), brightness(argb[200]) + 200);
  // The scale grows brighter all the way from black to white.
  EXPECT_EQ(WaterfallColours::colourAt(0.0), 0xff000000u);
  EXPECT_EQ(WaterfallColours::colourAt(1.0), 0xffffffffu);
  EXPECT_EQ(WaterfallColours::colourAt(std::nan("")), 0xff000000u);
}

TEST(InputLevel, DbfsAndClipping) {
  struct Case {
    std::vector<std::int16_t> samples;
    double peak, rms;
    bool clipped;
  };
  const Case cases[] = {
      {std::vector<std::int16_t>(1000, 0), InputLevel::kSilence, InputLevel::kSilence, false},
      {tone(1000.0, 16383.5, 9600), -6.02, -6.02, false},
      {tone(1000.0, 40000.0, 9600), 0.0, 0.0, true},  // cut at full scale
      {std::vector<std::int16_t>(10, -32768), 0.0, 0.0, true},
      {{}, InputLevel::kSilence, InputLevel::kSilence, false},
  };
  for (const Case& c : cases) {
    const InputLevel level = measureLevel(c.samples);
    EXPECT_NEAR(level.peakDbfs, c.peak, 0.05) << c.samples.size();
    EXPECT_NEAR(level.rmsDbfs, c.rms, c.clipped ? 1.0 : 0.05) << c.samples.size();
    EXPECT_EQ(level.clipped, c.clipped) << c.samples.size();
  }
}

TEST(CarrierMarkers, RestFrequenciesMovedByTheShift) {
  const auto markers = carrierMarkers(45.0);
  EXPECT_EQ(markers.front().carrier, 10);
  EXPECT_DOUBLE_EQ(markers.front().hz, 420.0);
  EXPECT_EQ(markers[9].group, CarrierGroup::Blue);
  EXPECT_EQ(markers.back().carrier, 93);
  EXPECT_DOUBLE_EQ(markers.back().hz, 3532.5);
}

TEST(GalleryPolicy, KeepsGoodPicturesUnderTheirUtcTime) {
  using namespace std::chrono;
  // 2026-12-16 19:23:05.128 UTC
  const GalleryPolicy::Clock::time_point when{milliseconds(1797448985128LL)};
  GalleryPolicy policy(10.0);
  struct Case {
    double quality;
    bool kept;
  };
  const Case cases[] = {{15.0, true}, {10.0, true}, {9.99, false}, {-3.0, false}, {std::nan(""), false}};
  for (const Case& c : cases) EXPECT_EQ(policy.decide(c.quality, when).has_value(), c.kept) << c.quality;
  EXPECT_EQ(*policy.decide(20.0, when), "2026-12-16_19-23-05.128Z.png");
  EXPECT_EQ(GalleryPolicy::fileName(GalleryPolicy::Clock::time_point{milliseconds(-1)}),
            "1969-12-31_23-59-59.999Z.png");
  policy.pause();
  EXPECT_FALSE(policy.decide(20.0, when));
  policy.resume();
  EXPECT_TRUE(policy.decide(20.0, when));
}

}  // namespace
}  // namespace kal
