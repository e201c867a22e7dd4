// Damaged picture sources: a video file cut short at any point, or a file that
// is no video at all, is either refused with a reason or read as far as it
// goes; either way the reader stays usable and the next good file plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/video/video_file.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 160;
constexpr int kH = 128;

class VideoFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "the ffmpeg program is not installed";
    dir_ = fs::temp_directory_path() / ("kal_video_fault_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // A 1 s test pattern video; the arguments are fixed test text.
  fs::path makeVideo(const std::string& name, const std::string& codec) {
    const fs::path path = dir_ / name;
    const std::string cmd = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=176x144:rate=25:duration=1 " + codec +
                            " " + path.string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path;
  }

  fs::path cutCopy(const fs::path& source, double fraction) {
    std::ifstream in(source, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * fraction));
    const fs::path cut =
        dir_ / ("cut_" + std::to_string(static_cast<int>(fraction * 1000)) + "_" + source.filename().string());
    std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return cut;
  }

  fs::path writeText(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Opens `path` with `file`: refused with a reason, or every frame (and one
  // past the end) is asked for without harm.
  static void openDamaged(VideoFile& file, const fs::path& path) {
    std::string error;
    if (!file.open(path.string(), &error)) {
      EXPECT_FALSE(error.empty()) << path;
      EXPECT_FALSE(file.isOpen()) << path;
      EXPECT_EQ(file.frameCount(), 0) << path;
      return;
    }
    RgbPicture picture;
    for (int i = 0; i <= file.frameCount(); ++i) {
      if (file.frame(i, kW, kH, picture)) {
        EXPECT_EQ(picture.rgb.size(), static_cast<std::size_t>(kW * kH * 3)) << path << " frame " << i;
      }
    }
  }

  // The reader still plays a good file afterwards.
  static void stillPlays(VideoFile& file, const fs::path& good) {
    std::string error;
    ASSERT_TRUE(file.open(good.string(), &error)) << error;
    RgbPicture picture;
    EXPECT_TRUE(file.frame(file.frameCount() / 2, kW, kH, picture));
    EXPECT_EQ(picture.rgb.size(), static_cast<std::size_t>(kW * kH * 3));
  }

  fs::path dir_;
};

TEST_F(VideoFaultTest, CutVideosAreRefusedOrReadAsFarAsTheyGo) {
  const std::vector<fs::path> videos = {
      makeVideo("a.avi", "-c:v mpeg4 -g 5"),
      makeVideo("a.mpg", "-c:v mpeg1video -g 5"),
      makeVideo("a.mp4", "-c:v mpeg4 -g 5"),
  };
  VideoFile file;
  for (const fs::path& video : videos) {
    for (const double fraction : {0.0005, 0.01, 0.3, 0.7, 0.99}) {
      SCOPED_TRACE(video.filename().string() + " cut to " + std::to_string(fraction));
      openDamaged(file, cutCopy(video, fraction));
    }
    stillPlays(file, video);
  }
}

TEST_F(VideoFaultTest, FilesThatAreNoVideoAreRefusedWithAReason) {
  const fs::path good = makeVideo("good.avi", "-c:v mpeg4");
  const fs::path sound = dir_ / "tone.wav";
  ASSERT_EQ(std::system(("ffmpeg -v error -nostdin -y -f lavfi -i sine=duration=0.2 " + sound.string()).c_str()), 0);
  const fs::path cases[] = {
      writeText("empty.avi", ""),
      writeText("text.mp4", "this is not a video\n"),
      writeText("zeros.mpg", std::string(4096, '\0')),
      sound,
      dir_,  // a folder
      dir_ / "missing.avi",
  };
  VideoFile file;
  for (const fs::path& path : cases) {
    SCOPED_TRACE(path.string());
    std::string error;
    EXPECT_FALSE(file.open(path.string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(file.isOpen());
    RgbPicture picture;
    EXPECT_FALSE(file.frame(0, kW, kH, picture));
  }
  stillPlays(file, good);
  // A bad file opened over a good one leaves the reader closed, not half open.
  std::string error;
  EXPECT_FALSE(file.open(cases[1].string(), &error));
  EXPECT_FALSE(file.isOpen());
}

}  // namespace
}  // namespace kal
