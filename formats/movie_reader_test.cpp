/*
 * Checks the length arithmetic, the padding of a partial frame, whole-file reads and bad paths,
 * the frame limit, and that a file read as it plays gives the same bytes, lengths and positions as
 * the same bytes loaded whole. The file tests run in a temporary directory made and removed around
 * each test.
 */
#include "formats/movie_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <unistd.h>

namespace kal {
namespace {

// One expected row: a file length, its loaded length after padding, and its position count.
struct LengthCase {
  std::uint64_t fileLength;
  std::uint64_t loadedLength;
  int positions;
};

TEST(MovieReader, PositionCountsForWholeAndPartialFiles) {
  constexpr std::uint64_t F = kFrameBytes;
  // Loaded length adds the remainder once more: 10 frames + 1000 bytes is 71560, loaded 72560, and
  // 72560 / 7056 - 2 = 8.283 rounds to 8; the last row gives 2 / 7056 - 2, just above -2, so -2.
  const LengthCase cases[] = {
      {0, 0, -2},
      {F, F, -1},
      {2 * F, 2 * F, 0},
      {50 * F, 50 * F, 48},                // one block of 352800 bytes
      {10 * F + 1000, 72560, 8},           // 8.283
      {10 * F + 2000, 74560, 9},           // 8.567
      {10 * F + 1764, 10 * F + 3528, 8},   // 8.5 ties to even
      {11 * F + 1764, 11 * F + 3528, 10},  // 9.5 ties to even
      {10 * F + 1765, 10 * F + 3530, 9},
      {10 * F + 5291, 10 * F + 10582, 9},
      {10 * F + 5292, 10 * F + 10584, 10},  // 9.5 ties to even
      {10 * F + 5293, 10 * F + 10586, 10},
      {10 * F + 7055, 10 * F + 14110, 10},
      {1, 2, -2},
  };
  for (const LengthCase& c : cases) {
    // Names the failing row by its file length.
    SCOPED_TRACE(c.fileLength);
    EXPECT_EQ(movieLoadedLength(c.fileLength), c.loadedLength);
    EXPECT_EQ(moviePositionCount(c.loadedLength), c.positions);
  }
  EXPECT_EQ(kBlockBytes, 352800);
}

TEST(MovieReader, PartialFrameIsPaddedWithSpacesAndNothingIsReadBeyond) {
  std::vector<unsigned char> bytes(kFrameBytes + 2000);
  // The values wrap modulo 256, so byte 5 holds 5.
  std::iota(bytes.begin(), bytes.end(), 0);
  const LoadedMovie movie = movieFromBytes(bytes);
  ASSERT_EQ(movie.data.size(), kFrameBytes + 4000u);
  EXPECT_EQ(movie.fileLength, kFrameBytes + 2000u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), movie.data.begin()));
  for (std::size_t i = bytes.size(); i < movie.data.size(); ++i) ASSERT_EQ(movie.data[i], 32);
  EXPECT_EQ(movie.at(5), 5);
  // Reads at and far past the end give the pad byte without touching memory outside data.
  EXPECT_EQ(movie.at(movie.data.size()), kMoviePadByte);
  EXPECT_EQ(movie.at(1u << 30), kMoviePadByte);

  const LoadedMovie none = emptyMovie();
  EXPECT_EQ(none.data.size(), static_cast<std::size_t>(kFrameBytes));
  EXPECT_EQ(none.positionCount, 1);
  EXPECT_EQ(none.at(0), 32);
}

class MovieFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named by process id so test processes running at once do not share a directory.
    dir_ = std::filesystem::temp_directory_path() / ("kal_movie_reader_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(MovieFileTest, ReadsWholeFileAndReportsBadPaths) {
  const auto path = dir_ / "two.49";
  {
    std::ofstream out(path, std::ios::binary);
    // 2 frames + 10 bytes are loaded as 2 frames + 20, so positions are 2.003 - 2, rounded to 0.
    std::vector<char> bytes(2 * kFrameBytes + 10, 7);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const MovieReadResult ok = readMovieFile(path.string());
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.movie.fileLength, 2u * kFrameBytes + 10);
  EXPECT_EQ(ok.movie.data.size(), 2u * kFrameBytes + 20);
  EXPECT_EQ(ok.movie.positionCount, 0);
  // The last file byte and the first appended pad byte.
  EXPECT_EQ(ok.movie.data[2 * kFrameBytes + 9], 7);
  EXPECT_EQ(ok.movie.data[2 * kFrameBytes + 10], 32);

  const MovieReadResult missing = readMovieFile((dir_ / "absent.49").string());
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("absent.49"), std::string::npos);
  // A directory exists but is not a regular file.
  EXPECT_FALSE(readMovieFile(dir_.string()).ok);

  const auto empty = dir_ / "empty.49";
  std::ofstream(empty).close();
  const MovieReadResult e = readMovieFile(empty.string());
  // An empty file is accepted with no data and -2 positions.
  ASSERT_TRUE(e.ok);
  EXPECT_TRUE(e.movie.data.empty());
  EXPECT_EQ(e.movie.positionCount, -2);
}

TEST_F(MovieFileTest, RefusesFilesLongerThanTheSliderCanHold) {
  // A sparse file: refused from its length alone, before any byte is read.
  const auto big = dir_ / "big.49";
  std::ofstream(big).close();
  // One byte past 65535 frames counts as a 65536th frame; resizing leaves the file sparse.
  std::filesystem::resize_file(big, kMaxMovieFrames * kFrameBytes + 1);
  const MovieReadResult r = readMovieFile(big.string());
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("65536 frames"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("65535"), std::string::npos) << r.error;
  // Exactly 65535 whole frames stays at the limit.
  EXPECT_EQ(movieFrameCount(kMaxMovieFrames * kFrameBytes), kMaxMovieFrames);
}

// A file longer than what is held in memory is read as it plays: every byte,
// from anywhere and in any order, is the one the file holds, and the padding
// and position count are those of the file read whole.
TEST_F(MovieFileTest, LongFilesAreReadAsTheyPlay) {
  const auto path = dir_ / "long.49";
  // About 2.8 MB, more than the 1 MB limit passed below, so it is read as it plays.
  std::vector<unsigned char> bytes(400 * kFrameBytes + 1000);
  // Bytes that vary with their index, so a read from the wrong offset shows as a mismatch.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const LoadedMovie whole = movieFromBytes(bytes);
  const MovieReadResult read = readMovieFile(path.string(), 1 << 20);
  ASSERT_TRUE(read.ok) << read.error;
  const LoadedMovie& streamed = read.movie;
  EXPECT_NE(streamed.file, nullptr);
  EXPECT_TRUE(streamed.data.empty());
  EXPECT_EQ(streamed.fileLength, whole.fileLength);
  EXPECT_EQ(streamed.loadedLength, whole.loadedLength);
  EXPECT_EQ(streamed.positionCount, whole.positionCount);
  // Forwards, backwards, far jumps and frame-sized strides, past the end too.
  const std::size_t end = whole.loadedLength + 2 * kFrameBytes;
  std::vector<std::size_t> offsets;
  for (std::size_t o = 0; o < end; o += 997) offsets.push_back(o);
  // Walking backwards puts offsets before the window's start, which makes it reload.
  for (std::size_t o = end; o-- > 0;)
    if (o % 1499 == 0) offsets.push_back(o);
  for (std::size_t f = 0; f < 400; f += 37) {
    // Seventeen consecutive frames from every 37th frame, about 120 KB, the reach one window holds
    // from its first byte.
    for (std::size_t k = 0; k < 17; ++k) offsets.push_back((f + k) * kFrameBytes + 3 * k);
  }
  // The last byte of the file and the first past it, where the window stops being asked.
  offsets.push_back(whole.fileLength - 1);
  offsets.push_back(whole.fileLength);
  for (const std::size_t o : offsets) ASSERT_EQ(streamed.at(o), whole.at(o)) << o;
}

}  // namespace
}  // namespace kal
