// kalvox view run as a program: pictures per tick, sizes, and bad input.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/video/video_file.h"

namespace {

namespace fs = std::filesystem;

// status is the program's exit code, or -1 when it did not exit normally.
struct CommandRun {
  int status;
  std::string err;
};

class ViewCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test process, made in each SetUp and removed with everything in it by
    // TearDown.
    dir_ = fs::temp_directory_path() / ("kal_view_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes a movie of `bytes` bytes, each one equal to value.
  std::string movie(const char* name, std::size_t bytes, unsigned char value) {
    const fs::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    const std::vector<char> data(bytes, static_cast<char>(value));
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return path.string();
  }

  // Runs through the shell with standard output discarded. Standard error is written to the same
  // file on each call, replacing the last run's.
  CommandRun kalvox(const std::string& args) {
    const fs::path errFile = dir_ / "stderr.txt";
    const std::string cmd =
        std::string(std::getenv("KAL_BIN")) + "/kalvox view " + args + " >/dev/null 2>" + errFile.string();
    const int raw = std::system(cmd.c_str());
    std::ifstream in(errFile);
    std::string err((std::istreambuf_iterator<char>(in)), {});
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err};
  }

  // Counts regular files only, so subfolders are not counted as pictures.
  static std::size_t count(const fs::path& dir) {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file();
    return n;
  }

  fs::path dir_;
};

TEST_F(ViewCommandTest, WritesOnePicturePerTick) {
  // Fifty frames of 7056 bytes each give 48 pictures at the default averaging.
  const std::string file = movie("fifty.49", 50 * 7056, 200);
  const fs::path small = dir_ / "small";
  ASSERT_EQ(kalvox(file + " --png-dir " + small.string()).status, 0);
  EXPECT_EQ(count(small), 48u);
  const QImage first((small / "000001.png").string().c_str());
  ASSERT_EQ(first.size(), QSize(288, 110));
  EXPECT_EQ(first.pixel(0, 109), qRgb(0, 0, 0));  // nothing behind it
  // All bytes 200: luma 200 with both colour differences +72 at the start settings.
  EXPECT_EQ(first.pixel(100, 50), qRgb(255, 0, 255));
  EXPECT_EQ(first.pixel(100, 109), qRgb(0, 0, 0));  // bottom rows stay black

  const fs::path large = dir_ / "large";
  // --ticks 3 limits the run to three pictures; --format ppm names them 000001.ppm to 000003.ppm.
  ASSERT_EQ(
      kalvox(file + " --png-dir " + large.string() + " --large --ticks 3 --brightness 0 --contrast 20 --format ppm")
          .status,
      0);
  EXPECT_EQ(count(large), 3u);
  const QImage big((large / "000003.ppm").string().c_str());
  ASSERT_EQ(big.size(), QSize(513, 192));
  EXPECT_EQ(big.pixel(300, 50), qRgb(255, 255, 255));  // contrast 20: every pixel 256 - b

  // A one-frame file plays with the missing frame as spaces, and says so.
  const CommandRun shortRun = kalvox(movie("one.49", 7056, 200) + " --png-dir " + (dir_ / "one").string());
  EXPECT_EQ(shortRun.status, 0);
  EXPECT_NE(shortRun.err.find("shown as spaces"), std::string::npos) << shortRun.err;
  EXPECT_EQ(count(dir_ / "one"), 1u);
}

// --video writes the same pictures as --png-dir, one loop of them, as a video.
TEST_F(ViewCommandTest, VideoHoldsThePicturesOfOneLoop) {
  const fs::path file = dir_ / "drift.49";
  {
    std::ofstream out(file, std::ios::binary);
    // Seven frames of bytes in 140..239 that change along the file, so the averaged pictures
    // differ from one another.
    for (int i = 0; i < 7 * 7056; ++i) out.put(static_cast<char>(140 + (i / 441 + i % 147 + i / 7056 * 9) % 100));
  }
  const fs::path frames = dir_ / "frames";
  const fs::path video = dir_ / "loop.apng";
  ASSERT_EQ(kalvox(file.string() + " --average 2 --brightness 420 --png-dir " + frames.string() + " --video " +
                   video.string() + " --period 300")
                .status,
            0);
  // 5 positions minus an averaging of 2 plus 1 gives 4 pictures.
  ASSERT_EQ(count(frames), 7u - 2 - 2 + 1);
  kal::VideoFile back;
  ASSERT_TRUE(back.open(video.string()));
  ASSERT_EQ(back.frameCount(), 4);
  for (int i = 0; i < 4; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%06d.png", i + 1);
    const QImage expected =
        QImage(QString::fromStdString((frames / name).string())).convertToFormat(QImage::Format_RGB888);
    kal::RgbPicture picture;
    // Each decoded APNG frame must equal its PNG exactly, pixel for pixel.
    ASSERT_TRUE(back.frame(i, 288, 110, picture));
    const QImage decoded(picture.rgb.data(), 288, 110, 288 * 3, QImage::Format_RGB888);
    EXPECT_EQ(decoded, expected) << name;
  }

  // With the default averaging of 1, the 5 positions give 5 − 1 + 1 = 5 frames.
  ASSERT_EQ(kalvox(file.string() + " --video " + (dir_ / "loop.mp4").string()).status, 0);
  kal::VideoFile mp4;
  ASSERT_TRUE(mp4.open((dir_ / "loop.mp4").string()));
  EXPECT_EQ(mp4.frameCount(), 7 - 2);

  // An .avi name, a missing parent folder, and a name ending in a slash must each give status 2
  // and a single line of error.
  for (const std::string& bad : {std::string(" --video ") + (dir_ / "loop.avi").string(),
                                 std::string(" --video ") + (dir_ / "none" / "loop.mp4").string(),
                                 std::string(" --video ") + dir_.string() + ".mp4/"}) {
    const CommandRun r = kalvox(file.string() + bad);
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // The rejected .avi name must not leave a file behind.
  EXPECT_FALSE(fs::exists(dir_ / "loop.avi"));
}

TEST_F(ViewCommandTest, BadInputIsOneLineAndStatusTwo) {
  const std::string file = movie("ok.49", 3 * 7056, 100);
  const std::string out = " --png-dir " + (dir_ / "out").string();
  // The cases are a missing movie, no output, averaging above 16, a contrast that is not a number,
  // an unsupported format, an unknown option, and two movies.
  const std::string cases[] = {
      (dir_ / "absent.49").string() + out,
      file,  // no --png-dir
      file + out + " --average 17",
      file + out + " --contrast x",
      file + out + " --format gif",
      file + out + " --bogus",
      file + " " + file + out,
  };
  for (const std::string& args : cases) {
    SCOPED_TRACE(args);
    const CommandRun r = kalvox(args);
    EXPECT_EQ(r.status, 2);
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.err.rfind("kalvox view: ", 0), 0u) << r.err;
  }
  // None of the failing runs may have created the output folder.
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  // A file where the folder should be.
  std::ofstream(dir_ / "plain").close();
  // A plain file where the folder should be is bad input too, with status 2.
  EXPECT_EQ(kalvox(file + " --png-dir " + (dir_ / "plain").string()).status, 2);
}

}  // namespace
