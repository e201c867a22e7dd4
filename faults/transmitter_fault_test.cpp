// The transmitter with a damaged video: a file cut short before it is opened,
// or cut short on disk while it plays. Either way a message or a picture, the
// transmitter keeps making picture periods, and the next good file plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "transmitter/app/transmitter_core.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

class TransmitterFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "the ffmpeg program is not installed";
    dir_ = fs::temp_directory_path() / ("kal_tx_fault_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    core_.setCaptionPath((dir_ / "TESTPATT.INI").string());
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // A 2 s test pattern video; the arguments are fixed test text.
  fs::path makeVideo(const std::string& name) {
    const fs::path path = dir_ / name;
    const std::string cmd =
        "ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=160x128:rate=25:duration=2 "
        "-c:v mpeg4 -g 10 " +
        path.string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path;
  }

  // Shows every position (and one past the end) and makes a picture period
  // from each: nothing may break, whatever the file still holds.
  void playThrough() {
    const int frames = core_.stepper().frameCount();
    for (int p = 0; p <= frames + 1; p += 7) {
      core_.stepper().slide(ScrollCode::ThumbTrack, p);
      core_.showPosition();
      EXPECT_EQ(core_.makePeriod().size(), static_cast<std::size_t>(kTxSamplesPerPicture));
    }
  }

  void stillPlays(const fs::path& good) {
    std::string error;
    ASSERT_TRUE(core_.openVideo(good.string(), &error)) << error;
    EXPECT_GT(core_.stepper().frameCount(), 1);
    playThrough();
  }

  fs::path dir_;
  TransmitterCore core_;
};

TEST_F(TransmitterFaultTest, VideoCutBeforeOpeningIsSaidOrPlayedAsFarAsItGoes) {
  const fs::path good = makeVideo("good.avi");
  for (const double fraction : {0.002, 0.4, 0.8}) {
    SCOPED_TRACE(fraction);
    const fs::path cut = dir_ / "cut.avi";
    fs::copy_file(good, cut, fs::copy_options::overwrite_existing);
    fs::resize_file(cut, static_cast<std::uintmax_t>(static_cast<double>(fs::file_size(good)) * fraction));
    std::string error;
    if (!core_.openVideo(cut.string(), &error)) {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(core_.stepper().frameCount(), 0);
    }
    playThrough();
  }
  stillPlays(good);
}

TEST_F(TransmitterFaultTest, VideoCutShortWhilePlayingKeepsTheTransmitterGoing) {
  const fs::path good = makeVideo("good.avi");
  const fs::path shrinking = dir_ / "shrinking.avi";
  fs::copy_file(good, shrinking);
  std::string error;
  ASSERT_TRUE(core_.openVideo(shrinking.string(), &error)) << error;
  fs::resize_file(shrinking, fs::file_size(shrinking) / 3);
  playThrough();
  fs::resize_file(shrinking, 0);
  playThrough();
  stillPlays(good);
}

}  // namespace
}  // namespace kal
