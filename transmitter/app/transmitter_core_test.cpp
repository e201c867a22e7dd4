// The grab: outline, caption and source in the capture bitmap, and what the
// outline does to the signal.
#include "transmitter/app/transmitter_core.h"

#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <complex>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "transmitter/app/picture_fit.h"
#include "transmitter/signal/modulator.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

struct Bgr {
  int b, g, r;
  bool operator==(const Bgr&) const = default;
};

// Pixel (x, y) of the grab region, from the bottom-up capture bitmap.
Bgr at(std::span<const std::uint8_t, kCaptureBitmapBytes> bitmap, int x, int y) {
  const std::uint8_t* p = bitmap.data() + (kSourceHeight - 1 - y) * kCaptureRowBytes + x * 3;
  return {p[0], p[1], p[2]};
}

constexpr Bgr kYellow{0, 255, 255};
constexpr Bgr kBlack{0, 0, 0};

class TransmitterCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kal_core_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    core_.setCaptionPath((dir_ / "TESTPATT.INI").string());
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  TransmitterCore core_;
};

TEST_F(TransmitterCoreTest, OutlineTopEdgeIsTheOnlyPartInTheSentRows) {
  std::vector<std::uint8_t> bitmap(kCaptureBitmapBytes);
  const auto grabbed = core_.grab();
  std::copy(grabbed.begin(), grabbed.end(), bitmap.begin());
  const std::span<const std::uint8_t, kCaptureBitmapBytes> b(bitmap.data(), kCaptureBitmapBytes);
  // A 2-pixel line about row 20 right across the grab region (the bottom edge
  // comes further down, below the rows that are sent).
  std::vector<int> yellowRows;
  for (int y = 0; y <= kLastSentRow; ++y) {
    if (at(b, 50, y) == kYellow) yellowRows.push_back(y);
  }
  ASSERT_EQ(yellowRows.size(), 2u);
  EXPECT_GE(yellowRows.front(), 19);
  EXPECT_LE(yellowRows.back(), 21);
  for (int x = 0; x < kSourceWidth; ++x) EXPECT_EQ(at(b, x, yellowRows.front()), kYellow) << x;
  // The left edge lies on the columns never sent, the bottom edge below the
  // sent rows; the right edge beyond the region.
  for (int y = 30; y < 90; ++y) {
    EXPECT_EQ(at(b, 0, y), kYellow) << y;
    for (int x = 2; x < kSourceWidth; ++x) ASSERT_EQ(at(b, x, y), kBlack) << x << "," << y;
  }
  EXPECT_EQ(at(b, 50, 96), kYellow);
  for (int y = kFirstSentRow; y <= kLastSentRow; ++y) {
    if (y != yellowRows.front() && y != yellowRows.back()) {
      EXPECT_EQ(at(b, 50, y), kBlack) << y;
    }
  }

  // In the signal: the phase each luma carrier gains from line 20 to line 21
  // gives its value; only the topmost carriers (rows 18..21) move off rest.
  std::vector<std::int16_t> period(kTxSamplesPerPicture);
  modulate(b, std::span<std::int16_t, kTxSamplesPerPicture>(period.data(), kTxSamplesPerPicture));
  auto value = [&](int k) {
    auto bin = [&](int line) {
      std::complex<double> sum;
      for (int n = 0; n < kTxSamplesPerLine; ++n) {
        const int at = line * kTxSamplesPerLine - kTxSamplesPerLine / 2 + n;
        sum += double(period[std::size_t(at)]) * std::polar(1.0, -2 * std::numbers::pi * k * n / kTxSamplesPerLine);
      }
      return sum;
    };
    return 30 * std::arg(bin(21) * std::conj(bin(20))) / (2 * std::numbers::pi);
  };
  EXPECT_GT(value(92) + value(93), 5.0);  // a yellow line is luma 7.17 over two rows
  for (int k = kLumaFirstCarrier; k <= 90; ++k) EXPECT_NEAR(value(k), 0.0, 0.5) << "carrier " << k;
}

TEST_F(TransmitterCoreTest, TwoGrabsOfAnUnchangedAreaAreIdentical) {
  std::ofstream(dir_ / "TESTPATT.INI") << "Kalvox 0123456789 test";  // read but not drawn: crawl off
  const QString still = QString::fromStdString((dir_ / "still.png").string());
  QImage picture(160, 128, QImage::Format_RGB888);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 160; ++x) picture.setPixelColor(x, y, QColor(x, y * 2, (x + y) % 256));
  ASSERT_TRUE(picture.save(still));
  std::string error;
  ASSERT_TRUE(core_.openVideo(still.toStdString(), &error)) << error;
  const auto first = core_.grab();
  const std::vector<std::uint8_t> a(first.begin(), first.end());
  const auto second = core_.grab();
  EXPECT_TRUE(std::equal(a.begin(), a.end(), second.begin()));
  // The source is there: grab pixel (x, y) is area pixel (x + 32, y).
  EXPECT_EQ(at(second, 10, 50), (Bgr{(42 + 50) % 256, 100, 42}));
  // The saved grab region is the bitmap's picture.
  const QImage region = core_.lastGrabRegion();
  ASSERT_EQ(region.size(), QSize(kSourceWidth, kSourceHeight));
  EXPECT_EQ(region.pixelColor(10, 50), QColor(42, 100, 92));
}

TEST_F(TransmitterCoreTest, CaptionIsDrawnBlueOnGreyFromRow75WhileTheCrawlIsOn) {
  std::ofstream(dir_ / "TESTPATT.INI") << "HHHHHHHHHHHHHHHH";
  core_.grab();
  EXPECT_TRUE(core_.captionFileFound());
  core_.crawl().toggle();
  const auto b = core_.grab();
  int blue = 0, grey = 0;
  for (int y = 0; y < kSourceHeight; ++y)
    for (int x = 0; x < kSourceWidth; ++x) {
      const Bgr p = at(b, x, y);
      if (p == Bgr{255, 0, 0}) {
        ++blue;
        EXPECT_GE(y, 75);
      }
      if (p == Bgr{192, 192, 192}) {
        ++grey;
        EXPECT_GE(y, 75);
        EXPECT_LT(y, 75 + 24);
      }
    }
  EXPECT_GT(blue, 50);
  EXPECT_GT(grey, 200);
  // Crawl off again: nothing drawn.
  core_.crawl().toggle();
  const auto off = core_.grab();
  EXPECT_EQ(at(off, 20, 85), kBlack);
  // A missing file is noticed and gives an empty caption.
  fs::remove(dir_ / "TESTPATT.INI");
  core_.grab();
  EXPECT_FALSE(core_.captionFileFound());
}

TEST_F(TransmitterCoreTest, UnreadableVideoLeavesAnEmptyAreaAndNoFrames) {
  std::ofstream(dir_ / "broken.avi") << "RIFF not really";
  std::string error;
  EXPECT_FALSE(core_.openVideo((dir_ / "broken.avi").string(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(core_.stepper().frameCount(), 0);
  const auto b = core_.grab();
  EXPECT_EQ(at(b, 50, 50), kBlack);
}

TEST(PictureFit, WholePictureCentredOnTheSentColumns) {
  const struct {
    int width, height;
    int x, y, w, h;
  } cases[] = {
      {96, 128, 32, 0, 96, 128},                               // the sent size: 1:1
      {160, 128, 32, 25, 96, 77},                              // wide: bands above and below
      {192, 256, 32, 0, 96, 128}, {100, 400, 64, 0, 32, 128},  // tall: bands left and right
      {1, 1, 32, 16, 96, 96},     {0, 10, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const FitPlace p = fitIntoSentColumns(c.width, c.height);
    EXPECT_EQ((std::array{p.x, p.y, p.width, p.height}), (std::array{c.x, c.y, c.w, c.h}))
        << c.width << "x" << c.height;
  }
}

// With "keep aspect" a 96 x 128 still is sent as it stands, as kalvox encode sends it.
TEST_F(TransmitterCoreTest, KeepAspectSendsA96By128StillUnchanged) {
  QImage still(96, 128, QImage::Format_RGB888);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 96; ++x) still.setPixelColor(x, y, QColor((x * 5) % 256, (y * 2) % 256, (x * y) % 256));
  const std::string path = (dir_ / "still.png").string();
  ASSERT_TRUE(still.save(QString::fromStdString(path)));
  std::string error;
  ASSERT_TRUE(core_.openVideo(path, &error)) << error;
  core_.setKeepAspect(true);
  const auto b = core_.grab();
  // Rows below the outline's top edge, away from its left edge.
  for (int y : {30, 64, 100, 127})
    for (int x : {2, 40, 95}) {
      const QColor c = still.pixelColor(x, y);
      EXPECT_EQ(at(b, x, y), (Bgr{c.blue(), c.green(), c.red()})) << x << "," << y;
    }
  core_.setKeepAspect(false);
  const auto stretched = core_.grab();
  EXPECT_NE(at(stretched, 95, 64),
            (Bgr{still.pixelColor(95, 64).blue(), still.pixelColor(95, 64).green(), still.pixelColor(95, 64).red()}));
}

}  // namespace
}  // namespace kal
