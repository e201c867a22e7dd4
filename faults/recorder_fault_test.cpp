// The recorder on a disk that fills up part way through a frame: the file is
// cut back to its last whole frame, the failure is said, nothing is counted
// as written that is not in the file, and once there is room again Resume and
// Close write every waiting frame, in order. The full disk is a file size
// limit (RLIMIT_FSIZE), which fails a write part way like a full disk does.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/movie_frame.h"
#include "receiver/app/recorder_controls.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

class RecorderFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kal_recorder_fault_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // a refused write returns EFBIG instead
  }
  void TearDown() override {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
    fs::remove_all(dir_);
  }
  void limitFileSize(rlim_t bytes) {
    rlimit limit = saved_;
    limit.rlim_cur = std::min<rlim_t>(bytes, saved_.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  void liftLimit() { ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved_), 0); }

  // One processed buffer whose older frame is tagged with the frame number.
  bool buffer(Recorder& r) {
    const auto target = r.recordTarget();
    if (!target.empty()) {
      std::fill(target.begin(), target.begin() + kFrameBytes, static_cast<std::uint8_t>(frame_));
      std::fill(target.begin() + kFrameBytes, target.end(), std::uint8_t{0xEE});
      ++frame_;
    }
    return r.countFrame();
  }

  static std::vector<std::uint8_t> read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // The file holds frames 0..count-1 in order, each whole.
  static void expectFrames(const fs::path& path, int count) {
    const std::vector<std::uint8_t> bytes = read(path);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(count) * kFrameBytes);
    for (int f = 0; f < count; ++f) {
      ASSERT_EQ(bytes[static_cast<std::size_t>(f) * kFrameBytes], f % 256) << "frame " << f;
      ASSERT_EQ(bytes[static_cast<std::size_t>(f + 1) * kFrameBytes - 1], f % 256) << "frame " << f;
    }
  }

  fs::path dir_;
  rlimit saved_{};
  void (*oldHandler_)(int) = SIG_DFL;
  int frame_ = 0;
};

TEST_F(RecorderFaultTest, DiskFullPartWayThroughAFrameLosesNothing) {
  const fs::path movie = dir_ / "full.49";
  Recorder r;
  ASSERT_TRUE(r.open(movie.string()));
  ASSERT_TRUE(r.toggleSaving());
  // Room for a block and a half and half a frame: the 76th frame breaks off.
  limitFileSize(static_cast<rlim_t>(kBlockBytes + kBlockBytes / 2 + kFrameBytes / 2));
  for (int i = 0; i < 75; ++i) ASSERT_TRUE(buffer(r)) << i;
  EXPECT_FALSE(buffer(r));
  EXPECT_FALSE(r.error().empty());
  EXPECT_FALSE(r.saving());
  EXPECT_STREQ(startCaption(r), "Resume");
  expectFrames(movie, 75);  // cut back to the last whole frame
  // While paused nothing is taken or counted.
  const std::string label = framesSavedLabel(r);
  EXPECT_TRUE(buffer(r));
  EXPECT_EQ(framesSavedLabel(r), label);

  // Still full: Resume fails again and keeps the frames.
  EXPECT_FALSE(r.toggleSaving());
  expectFrames(movie, 75);

  // Room again: Resume writes the waiting frame, then saving goes on.
  liftLimit();
  ASSERT_TRUE(r.toggleSaving());
  expectFrames(movie, 76);
  for (int i = 0; i < 31; ++i) ASSERT_TRUE(buffer(r));
  EXPECT_EQ(framesSavedLabel(r), "107 frames saved    754992 bytes saved");
  expectFrames(movie, 107);
  ASSERT_TRUE(r.close());
  expectFrames(movie, 107);
}

// Frames are in the file as they come, so a disk that fills up keeps every
// frame written before; the frame that did not fit is still tried at Close,
// whose failure is said, and the file ends at its last whole frame.
TEST_F(RecorderFaultTest, DiskFullAtCloseIsSaidAndTheFileEndsAtAWholeFrame) {
  const fs::path movie = dir_ / "close.49";
  Recorder r;
  ASSERT_TRUE(r.open(movie.string()));
  ASSERT_TRUE(r.toggleSaving());
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(buffer(r));
  limitFileSize(static_cast<rlim_t>(kFrameBytes * 20 + 100));
  EXPECT_FALSE(buffer(r));
  EXPECT_FALSE(r.close());
  EXPECT_FALSE(r.error().empty());
  EXPECT_FALSE(r.fileOpen());
  liftLimit();
  expectFrames(movie, 20);
}

}  // namespace
}  // namespace kal
