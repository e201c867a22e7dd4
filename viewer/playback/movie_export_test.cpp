// Movie files replayed into video files, decoded back with FFmpeg and compared
// with the pictures the viewer shows.
#include "viewer/playback/movie_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/video/video_file.h"
#include "platform/video/video_writer.h"
#include "viewer/decode/view_pictures.h"
#include "viewer/playback/viewer_core.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

// Frames whose pictures change from frame to frame: smooth luma and colour
// bands drifting by frame, as received pictures look.
std::vector<unsigned char> driftingMovie(int frames) {
  std::vector<unsigned char> bytes(std::size_t(frames) * kFrameBytes);
  for (int f = 0; f < frames; ++f)
    for (int line = 0; line < 48; ++line)
      for (int slot = 0; slot < 49; ++slot)
        for (int sub = 0; sub < 3; ++sub) {
          const double phase = 0.13 * (line * 3 + sub) + 0.4 * f;
          double v = slot < 36 ? 170 + 45 * std::sin(phase + slot * 0.09) : 128 + 30 * std::cos(phase * 0.7 + slot);
          bytes[std::size_t(f) * kFrameBytes + std::size_t((line * 49 + slot) * 3 + sub)] =
              static_cast<unsigned char>(std::lround(v));
        }
  return bytes;
}

// The pictures the viewer shows in one loop with these settings.
std::vector<std::vector<std::uint8_t>> shownPictures(const std::vector<unsigned char>& bytes,
                                                     const MovieExportSettings& s) {
  ViewerCore core;
  core.moveSlider(PlaybackSlider::Averaging, s.averaging);
  core.loadMovie("m.49", movieFromBytes(bytes));
  movePictureSlider(core.picture(), PictureSlider::Brightness, s.brightness);
  movePictureSlider(core.picture(), PictureSlider::Contrast, s.contrast);
  std::vector<std::vector<std::uint8_t>> pictures;
  for (int n = exportPictureCount(core.movie(), s.averaging); n > 0; --n) {
    core.tick();
    pictures.push_back(s.large ? largeViewPicture(core.decoder().display())
                               : smallViewPicture(core.decoder().display()));
  }
  return pictures;
}

struct Difference {
  double mean = 0;
  int most = 0;
};

Difference compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  Difference d;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int e = std::abs(int(a[i]) - int(b[i]));
    sum += e;
    d.most = std::max(d.most, e);
  }
  d.mean = sum / double(a.size());
  return d;
}

class MovieExport : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("kal_movie_export_" + std::to_string(::getpid()));
  void SetUp() override {
    av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics are not wanted here
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(MovieExport, DecodesBackToTheShownPictures) {
  const std::vector<unsigned char> bytes = driftingMovie(9);
  const struct {
    const char* name;
    MovieExportSettings settings;
    double meanLimit;  // mean difference per channel value
    int mostLimit;
  } cases[] = {
      {"loop.apng", {1, 512, 0, false, 300}, 0, 0},
      {"large.png", {2, 400, 3, true, 100}, 0, 0},
      // Lossy: 256 colours a picture, or colour at half resolution (whose
      // largest differences lie along the sharp colour edges).
      {"loop.gif", {1, 512, 0, false, 900}, 6.0, 48},
      {"loop.mp4", {1, 512, 0, false, 100}, 4.0, 100},
      {"averaged.webm", {3, 450, 2, false, 300}, 4.5, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    int calls = 0;
    std::string error;
    ASSERT_TRUE(exportMovie(
        movieFromBytes(bytes), c.settings, path,
        [&](int written, int total) {
          ++calls;
          EXPECT_EQ(written, calls);
          EXPECT_EQ(total, 9 - 2 - c.settings.averaging + 1);
          return true;
        },
        &error))
        << error;
    const auto shown = shownPictures(bytes, c.settings);
    EXPECT_EQ(calls, int(shown.size()));
    VideoFile video;
    ASSERT_TRUE(video.open(path, &error)) << error;
    ASSERT_EQ(video.frameCount(), int(shown.size()));
    const int width = c.settings.large ? kLargePictureWidth : kSmallPictureWidth;
    const int height = c.settings.large ? kLargePictureHeight : kSmallPictureHeight;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      RgbPicture back;
      ASSERT_TRUE(video.frame(int(i), width, height, back));
      const Difference d = compare(back.rgb, shown[i]);
      std::printf("%s picture %zu: mean difference %.2f, largest %d\n", c.name, i, d.mean, d.most);
      EXPECT_LE(d.mean, c.meanLimit) << "picture " << i;
      EXPECT_LE(d.most, c.mostLimit) << "picture " << i;
      // Nearer its own picture than the neighbours: the order is kept.
      if (i > 0) {
        EXPECT_LT(d.mean, compare(back.rgb, shown[i - 1]).mean) << "picture " << i;
      }
      if (i + 1 < shown.size()) {
        EXPECT_LT(d.mean, compare(back.rgb, shown[i + 1]).mean) << "picture " << i;
      }
    }
  }
  // Nothing but the videos is left beside them.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 5);
}

TEST_F(MovieExport, FailureAndStopLeaveNothing) {
  const LoadedMovie movie = movieFromBytes(driftingMovie(5));
  std::string error;
  EXPECT_FALSE(exportMovie(movie, {}, (dir / "clip.avi").string(), nullptr, &error));
  EXPECT_NE(error.find(".mp4"), std::string::npos) << error;
  EXPECT_FALSE(exportMovie(movie, {}, (dir / "no-folder" / "clip.mp4").string(), nullptr, &error));
  fs::create_directories(dir / "folder.mp4");
  EXPECT_FALSE(exportMovie(movie, {}, (dir / "folder.mp4").string(), nullptr, &error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  std::ofstream(dir / "kept.gif") << "the user's own file";
  EXPECT_FALSE(exportMovie(
      movie, {}, (dir / "kept.gif").string(), [](int written, int) { return written < 2; }, &error));
  EXPECT_EQ(error, "stopped");
  std::ifstream kept(dir / "kept.gif");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "the user's own file");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 2);  // the folder and the kept file

  // A link is followed: its target gets the video, the link stays a link.
  fs::create_symlink("target.mp4", dir / "link.mp4");
  ASSERT_TRUE(exportMovie(movie, {}, (dir / "link.mp4").string(), nullptr, &error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir / "link.mp4"));
  EXPECT_GT(fs::file_size(dir / "target.mp4"), 0u);
}

}  // namespace
}  // namespace kal
