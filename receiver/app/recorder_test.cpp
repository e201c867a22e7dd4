#include "receiver/app/recorder_controls.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kal {
namespace {

namespace fs = std::filesystem;

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("recorder_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const char* name) const { return (dir_ / name).string(); }

  // One processed buffer: its record bytes tagged with the buffer number, the
  // older frame with an even and the newer with an odd value.
  void buffer(Recorder& r) {
    const auto target = r.recordTarget();
    if (!target.empty()) {
      std::fill(target.begin(), target.begin() + kFrameBytes, static_cast<std::uint8_t>(2 * count_));
      std::fill(target.begin() + kFrameBytes, target.end(), static_cast<std::uint8_t>(2 * count_ + 1));
    }
    ++count_;
    lastOk_ = r.countFrame();
  }
  static std::vector<std::uint8_t> read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
  int count_ = 0;
  bool lastOk_ = true;
};

TEST_F(RecorderTest, CountsWritesEachFrameAndLabels) {
  struct Case {
    int buffers;
    long long sizeBeforeClose;
    const char* label;
  };
  // Every frame is in the file as soon as its buffer is processed.
  const Case cases[] = {{1, 7056, "1 frames saved    7056 bytes saved"},
                        {49, 345744, "49 frames saved    345744 bytes saved"},
                        {50, 352800, "50 frames saved    352800 bytes saved"},
                        {51, 359856, "51 frames saved    359856 bytes saved"},
                        {120, 846720, "120 frames saved    846720 bytes saved"}};
  for (const Case& c : cases) {
    Recorder r;
    count_ = 0;
    ASSERT_TRUE(r.open(file("a.49")));
    EXPECT_EQ(framesSavedLabel(r), "0 frames saved    0 bytes saved");
    EXPECT_STREQ(startCaption(r), "Start save");
    ASSERT_TRUE(r.toggleSaving());
    EXPECT_STREQ(startCaption(r), "Pause save");
    for (int i = 0; i < c.buffers; ++i) buffer(r);
    EXPECT_EQ(fs::file_size(file("a.49")), c.sizeBeforeClose) << c.buffers;
    EXPECT_EQ(framesSavedLabel(r), c.label);
    ASSERT_TRUE(r.close());
    EXPECT_EQ(framesSavedLabel(r), c.label);
    EXPECT_FALSE(closeEnabled(r));
    EXPECT_FALSE(startEnabled(r));
    const auto bytes = read(file("a.49"));
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(c.buffers) * kFrameBytes);
    // Each frame is the older half of one buffer's record bytes.
    for (int f = 0; f < c.buffers; ++f) {
      ASSERT_EQ(bytes[f * kFrameBytes], 2 * f % 256) << f;
      ASSERT_EQ(bytes[f * kFrameBytes + kFrameBytes - 1], 2 * f % 256) << f;
    }
  }
}

TEST_F(RecorderTest, PausedBuffersAddNothing) {
  Recorder r;
  ASSERT_TRUE(r.open(file("p.49")));
  r.toggleSaving();
  for (int i = 0; i < 30; ++i) buffer(r);
  r.toggleSaving();
  EXPECT_STREQ(startCaption(r), "Resume");
  for (int i = 0; i < 10; ++i) buffer(r);
  EXPECT_EQ(framesSavedLabel(r), "30 frames saved    211680 bytes saved");
  r.toggleSaving();
  for (int i = 0; i < 30; ++i) buffer(r);
  ASSERT_TRUE(r.close());
  EXPECT_EQ(fs::file_size(file("p.49")), 60u * kFrameBytes);
  EXPECT_STREQ(startCaption(r), "Start save");
}

TEST_F(RecorderTest, OpenEmptiesAnExistingFile) {
  std::ofstream(file("old.49"), std::ios::binary) << std::string(500000, 'x');
  {
    Recorder r;
    ASSERT_TRUE(r.open(file("old.49")));
    EXPECT_EQ(fs::file_size(file("old.49")), 0u);
    ASSERT_TRUE(r.close());
    EXPECT_EQ(fs::file_size(file("old.49")), 0u);
    ASSERT_TRUE(r.open(file("old.49")));
    r.toggleSaving();
    for (int i = 0; i < 10; ++i) buffer(r);
    ASSERT_TRUE(r.close());
  }
  EXPECT_EQ(fs::file_size(file("old.49")), 70560u);
}

TEST_F(RecorderTest, CancelledOpenLeavesStartDisabled) {
  Recorder r;
  r.openCancelled();
  EXPECT_FALSE(startEnabled(r));
  EXPECT_FALSE(closeEnabled(r));
  EXPECT_TRUE(r.recordTarget().empty());
  // A file opened before stays closable, and keeps its waiting frames.
  ASSERT_TRUE(r.open(file("c.49")));
  r.toggleSaving();
  for (int i = 0; i < 4; ++i) buffer(r);
  r.openCancelled();
  EXPECT_FALSE(r.saving());
  EXPECT_TRUE(closeEnabled(r));
  ASSERT_TRUE(r.close());
  EXPECT_EQ(fs::file_size(file("c.49")), 4u * kFrameBytes);
}

// Frames waiting in the record buffer are written when another file is opened
// and when the recorder ends, not dropped.
TEST_F(RecorderTest, WaitingFramesReachTheFileOnReopenAndAtTheEnd) {
  {
    Recorder r;
    ASSERT_TRUE(r.open(file("first.49")));
    r.toggleSaving();
    for (int i = 0; i < 57; ++i) buffer(r);
    ASSERT_TRUE(r.open(file("second.49")));
    EXPECT_FALSE(r.saving());
    EXPECT_EQ(framesSavedLabel(r), "0 frames saved    0 bytes saved");
    EXPECT_EQ(fs::file_size(file("first.49")), 57u * kFrameBytes);
    r.toggleSaving();
    for (int i = 0; i < 3; ++i) buffer(r);
  }
  const auto second = read(file("second.49"));
  ASSERT_EQ(second.size(), 3u * kFrameBytes);
  EXPECT_EQ(second[0], 2 * 57);
  EXPECT_EQ(second[2 * kFrameBytes], 2 * 59);
}

// A failed write is reported, and its frame is not counted as saved. The
// full disk is a file size limit, which fails a write like a full disk does.
TEST_F(RecorderTest, FailedWriteIsReported) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  Recorder r;
  ASSERT_TRUE(r.open(file("full.49")));
  r.toggleSaving();
  rlimit limit = saved;
  limit.rlim_cur = std::min<rlim_t>(49 * kFrameBytes, saved.rlim_max);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  for (int i = 0; i < 49; ++i) buffer(r);
  EXPECT_TRUE(lastOk_);
  buffer(r);
  EXPECT_FALSE(lastOk_);
  EXPECT_NE(r.error().find("full.49"), std::string::npos) << r.error();
  EXPECT_FALSE(r.saving());
  EXPECT_EQ(r.savedBase(), 0);
  EXPECT_STREQ(startCaption(r), "Resume");
  EXPECT_EQ(framesSavedLabel(r), "49 frames saved    345744 bytes saved");
  // Further buffers are not counted; resuming retries the frame and fails again.
  buffer(r);
  EXPECT_EQ(framesSavedLabel(r), "49 frames saved    345744 bytes saved");
  EXPECT_FALSE(r.toggleSaving());
  EXPECT_FALSE(r.saving());
  EXPECT_FALSE(r.close());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(fs::file_size(file("full.49")), 49u * kFrameBytes);
}

// Only regular files are recorded into: a FIFO would block the receiver and a
// device would swallow the frames.
TEST_F(RecorderTest, WhatIsNotARegularFileIsRefused) {
  ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
  for (const std::string& path : {file("fifo"), std::string("/dev/null")}) {
    Recorder r;
    EXPECT_FALSE(r.open(path)) << path;
    EXPECT_FALSE(r.fileOpen());
    EXPECT_NE(r.error().find("not a regular file"), std::string::npos) << r.error();
  }
}

// A recording opened to replace a file at its first frame leaves the file as
// it was until a frame arrives.
TEST_F(RecorderTest, ReplacingAtTheFirstFrameKeepsTheFileUntilThen) {
  const std::string old(500000, 'x');
  std::ofstream(file("keep.49"), std::ios::binary) << old;
  {
    Recorder r;
    ASSERT_TRUE(r.open(file("keep.49"), Recorder::Replace::AtFirstFrame));
    r.toggleSaving();
    EXPECT_EQ(fs::file_size(file("keep.49")), old.size());
    ASSERT_TRUE(r.close());
  }
  EXPECT_EQ(read(file("keep.49")).size(), old.size());
  Recorder r;
  ASSERT_TRUE(r.open(file("keep.49"), Recorder::Replace::AtFirstFrame));
  r.toggleSaving();
  for (int i = 0; i < 3; ++i) buffer(r);
  EXPECT_EQ(fs::file_size(file("keep.49")), 3u * kFrameBytes);
  ASSERT_TRUE(r.close());
  EXPECT_EQ(fs::file_size(file("keep.49")), 3u * kFrameBytes);
}

TEST_F(RecorderTest, UnopenableFileIsReported) {
  Recorder r;
  EXPECT_FALSE(r.open(file("missing/dir/x.49")));
  EXPECT_FALSE(r.fileOpen());
  EXPECT_FALSE(startEnabled(r));
  EXPECT_FALSE(r.error().empty());
}

}  // namespace
}  // namespace kal
