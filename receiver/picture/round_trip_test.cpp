// A picture sent through the modulator, resampled to the receiver's rate as a
// recording would be, and received: the luma record bytes follow the sent luma.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "formats/picture_signal.h"
#include "platform/sound_file/resampler.h"
#include "receiver/picture/receiver_chain.h"
#include "transmitter/signal/modulator.h"

namespace kal {
namespace {

TEST(RoundTrip, LumaRecordBytesFollowTheSentLuma) {
  // Grey bands: every row pair its own level, the same in every column.
  std::vector<std::uint8_t> bitmap(kCaptureBitmapBytes);
  auto grey = [](int y) { return static_cast<std::uint8_t>((y / 2 * 37) % 256); };
  for (int y = 0; y < kSourceHeight; ++y) {
    for (int x = 0; x < kCaptureRowBytes; ++x) bitmap[(kSourceHeight - 1 - y) * kCaptureRowBytes + x] = grey(y);
  }
  std::vector<std::int16_t> period(kTxSamplesPerPicture);
  modulate(std::span<const std::uint8_t, kCaptureBitmapBytes>(bitmap.data(), bitmap.size()),
           std::span<std::int16_t, kTxSamplesPerPicture>(period.data(), period.size()));
  Resampler resampler(kTxSampleRate, kRxSampleRate);
  std::vector<std::int16_t> received;
  for (int i = 0; i < 3; ++i) resampler.process(period, received);
  resampler.finish(received);
  ASSERT_GE(received.size(), 3u * kCaptureSamples);

  ReceiverChain chain;
  ReceiverSettings s;
  s.colourBalance = 0;
  chain.applySettings(s);
  ASSERT_TRUE(chain.recorder().open(::testing::TempDir() + "round_trip.49"));
  chain.recorder().toggleSaving();
  for (int b = 0; b < 3; ++b) {
    ASSERT_TRUE(chain.processBlock(
        std::span<const std::int16_t, kCaptureSamples>(received.data() + b * kCaptureSamples, kCaptureSamples)));
  }
  // Lines well inside each picture of the history, every sub-line: the
  // measured byte against 128 + 128 sin(2 pi Y / 30) of the sent luma.
  const auto& planes = chain.demodulator().planes();
  std::vector<double> got, want;
  for (int slot = kLumaFirstSlot; slot <= kLumaLastSlot; ++slot) {
    // Carrier slot + 48 carries row pair slot + 10: rows 128 - 2i, 129 - 2i.
    const int i = slot + 10;
    const double y = 4.0 * grey(128 - 2 * i) / 128.0;
    const double expected = 128.0 + 128.0 * std::sin(2.0 * 3.14159265358979 * y / 30.0);
    for (int line = 3; line <= 93; ++line) {
      if (line > 45 && line < 51) continue;  // the rest line between the pictures
      for (int p = 0; p < kSubLines; ++p) {
        got.push_back(recordByte(planes[p].discriminator[kPlaneSlots * line + slot]));
        want.push_back(expected);
      }
    }
  }
  double meanGot = 0, meanWant = 0, error = 0;
  for (std::size_t k = 0; k < got.size(); ++k) {
    meanGot += got[k] / got.size();
    meanWant += want[k] / got.size();
    error += std::abs(got[k] - want[k]) / got.size();
  }
  double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t k = 0; k < got.size(); ++k) {
    sxy += (got[k] - meanGot) * (want[k] - meanWant);
    sxx += (got[k] - meanGot) * (got[k] - meanGot);
    syy += (want[k] - meanWant) * (want[k] - meanWant);
  }
  const double correlation = sxy / std::sqrt(sxx * syy);
  // Neighbouring carriers far apart in value beat against each other, so
  // single bytes scatter; the mean over the lines of each carrier is close.
  const std::size_t per = got.size() / 36;
  for (int k = 0; k < 36; ++k) {
    double sum = 0;
    for (std::size_t j = 0; j < per; ++j) sum += got[k * per + j];
    EXPECT_NEAR(sum / per, want[k * per], 5.0) << "slot " << k + 10;
  }
  std::printf("luma bytes: correlation %.4f, mean error %.2f\n", correlation, error);
  EXPECT_GT(correlation, 0.9);
  EXPECT_LT(error, 15.0);
  ASSERT_TRUE(chain.recorder().close());
}

}  // namespace
}  // namespace kal
