// Frame-exact reading: frame N of VideoFile must be frame N as the ffmpeg
// program decodes the same file, whatever order the frames are asked in.
#include "platform/video/video_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kal {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 160;
constexpr int kH = 128;
constexpr int kFrames = 40;

bool haveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

fs::path workDir() {
  fs::path dir = fs::temp_directory_path() / ("kal_video_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// Runs ffmpeg quietly; the arguments are fixed test text, no outside input.
void ffmpeg(const std::string& args) {
  ASSERT_EQ(std::system(("ffmpeg -v error -nostdin -y " + args).c_str()), 0) << args;
}

// Every frame as the ffmpeg program decodes it, scaled like VideoFile does.
std::vector<std::vector<std::uint8_t>> referenceFrames(const fs::path& video, const fs::path& raw) {
  ffmpeg("-i " + video.string() + " -vsync passthrough -vf scale=160:128:flags=bicubic -pix_fmt rgb24 -f rawvideo " +
         raw.string());
  std::ifstream in(raw, std::ios::binary);
  std::vector<std::uint8_t> all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<std::uint8_t>> frames;
  const std::size_t size = kW * kH * 3;
  for (std::size_t at = 0; at + size <= all.size(); at += size)
    frames.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                        all.begin() + static_cast<std::ptrdiff_t>(at + size));
  return frames;
}

double meanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / static_cast<double>(a.size());
}

// Which reference frame the picture is: the nearest one, which must also be
// a near copy (the two scalers may round a little differently).
int identify(const RgbPicture& picture, const std::vector<std::vector<std::uint8_t>>& reference) {
  int best = -1;
  double bestDiff = 1e9;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    double d = meanDifference(picture.rgb, reference[i]);
    if (d < bestDiff) {
      bestDiff = d;
      best = static_cast<int>(i);
    }
  }
  EXPECT_LT(bestDiff, 1.5);
  return best;
}

class VideoFileTest : public ::testing::TestWithParam<std::string> {};

TEST_P(VideoFileTest, EveryFrameMatchesTheFfmpegProgram) {
  if (!haveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is not installed";
  const fs::path dir = workDir();
  const fs::path video = dir / ("clip." + GetParam());
  // Moving test pattern with a frame counter; B-frames and short key-frame
  // intervals make the decode order differ from the presentation order.
  const std::string codec = GetParam() == "mpg" ? "mpeg2video" : "mpeg4";
  ffmpeg("-f lavfi -i testsrc=size=320x240:rate=25 -frames:v " + std::to_string(kFrames) + " -c:v " + codec +
         " -q:v 2 -g 12 -bf 2 " + video.string());
  const auto reference = referenceFrames(video, dir / "ref.rgb");
  ASSERT_EQ(reference.size(), std::size_t(kFrames));

  VideoFile file;
  std::string error;
  ASSERT_TRUE(file.open(video.string(), &error)) << error;
  EXPECT_EQ(file.frameCount(), kFrames);

  // Backward jumps, forward steps, a jump past a key frame, the last frames
  // (which need the decoder drained) and the first frame again.
  const int order[] = {17, 0, 1, 2, 3, 13, 12, 11, 39, 38, 37, 36, 25, 26, 24, 0, 39, 5};
  RgbPicture picture;
  for (int n : order) {
    ASSERT_TRUE(file.frame(n, kW, kH, picture)) << "frame " << n;
    ASSERT_EQ(picture.width, kW);
    ASSERT_EQ(picture.height, kH);
    EXPECT_EQ(identify(picture, reference), n) << "asked for frame " << n;
  }
  // Past the end: the last frame.
  ASSERT_TRUE(file.frame(kFrames, kW, kH, picture));
  EXPECT_EQ(identify(picture, reference), kFrames - 1);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoFileTest, ::testing::Values("avi", "mpg", "mp4"));

TEST(VideoFileStill, AStillPictureIsOneFrame) {
  if (!haveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is not installed";
  const fs::path dir = workDir();
  const fs::path still = dir / "still.png";
  ffmpeg("-f lavfi -i testsrc=size=160x128 -frames:v 1 " + still.string());
  VideoFile file;
  ASSERT_TRUE(file.open(still.string()));
  EXPECT_EQ(file.frameCount(), 1);
  RgbPicture a, b;
  ASSERT_TRUE(file.frame(0, kW, kH, a));
  ASSERT_TRUE(file.frame(1, kW, kH, b));  // the frame count itself: still the picture
  EXPECT_EQ(a.rgb, b.rgb);
  fs::remove_all(dir);
}

TEST(VideoFileErrors, UnreadableFilesAreReportedAndLeaveItClosed) {
  const fs::path dir = workDir();
  const fs::path junk = dir / "junk.avi";
  std::ofstream(junk) << "this is not a video";
  VideoFile file;
  std::string error;
  EXPECT_FALSE(file.open(junk.string(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(file.open((dir / "missing.avi").string(), &error));
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.frameCount(), 0);
  RgbPicture picture;
  EXPECT_FALSE(file.frame(0, kW, kH, picture));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kal
