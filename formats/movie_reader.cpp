/*
 * Turns a file's length into its padded length, frame count and play positions, and opens a movie
 * either by reading it whole or by handing its descriptor to a MovieFileWindow that rereads a
 * megabyte around each byte asked for. readMovieFile checks existence, type and frame count from
 * status and size before reading anything, then picks the path by comparing the length with
 * inMemoryBytes; both paths fill the length fields the same way, so they agree on padding and
 * positions.
 */
#include "formats/movie_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace kal {

// Appends as many bytes as the remainder: 7056 + 2000 = 9056 gives 11056; a multiple of 7056 keeps
// its length.
std::uint64_t movieLoadedLength(std::uint64_t fileLength) { return fileLength + fileLength % kFrameBytes; }

int moviePositionCount(std::uint64_t loadedLength) {
  // Computed in floating point and rounded half to even (the default rounding
  // mode), so 10 frames + 1764 bytes gives 8 and 10 frames + 5292 bytes gives 10.
  const double frames = static_cast<double>(loadedLength) / kFrameBytes;
  return static_cast<int>(std::nearbyint(frames - 2.0));
}

// Rounds up: 0 bytes give 0 frames, 7056 give 1, 7057 give 2.
std::uint64_t movieFrameCount(std::uint64_t fileLength) { return (fileLength + kFrameBytes - 1) / kFrameBytes; }

LoadedMovie movieFromBytes(std::vector<unsigned char> fileBytes) {
  LoadedMovie movie;
  movie.fileLength = fileBytes.size();
  movie.data = std::move(fileBytes);
  // resize fills only the new tail with the pad byte, leaving the file bytes as they were.
  movie.data.resize(movieLoadedLength(movie.fileLength), kMoviePadByte);
  movie.loadedLength = movie.data.size();
  movie.positionCount = moviePositionCount(movie.data.size());
  return movie;
}

namespace {

// Bytes read at a time, and how far before the byte asked for they start: a
// window of up to 17 frames (120 KB) read from its first byte fits whole.
constexpr std::uint64_t kWindowBytes = std::uint64_t{1} << 20;
constexpr std::uint64_t kWindowLead = kWindowBytes / 8;

}  // namespace

// The window owns fd from here on and closes it when destroyed; copying is deleted so it is closed
// once.
MovieFileWindow::MovieFileWindow(int fd, std::uint64_t fileLength) : fd_(fd), fileLength_(fileLength) {}

MovieFileWindow::~MovieFileWindow() { ::close(fd_); }

void MovieFileWindow::load(std::uint64_t offset) {
  // Starts up to kWindowLead bytes before offset but never below zero: offset 2000000 gives begin
  // 1868928 and end at most 2917504; offset 50000 gives begin 0.
  begin_ = offset - std::min(offset, kWindowLead);
  const std::uint64_t end = std::min(fileLength_, begin_ + kWindowBytes);
  // span_ covers offset even when the read comes up short, so at() returns the pad byte there
  // instead of reloading.
  span_ = std::max(offset + 1, end) - begin_;
  bytes_.resize(end > begin_ ? end - begin_ : 0);
  std::size_t got = 0;
  while (got < bytes_.size()) {
    const ssize_t n = ::pread(fd_, bytes_.data() + got, bytes_.size() - got, static_cast<off_t>(begin_ + got));
    if (n < 0 && errno == EINTR) continue;
    // A read error or end of file ends the loop; bytes_ then keeps only what was read.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes_.resize(got);
}

LoadedMovie emptyMovie() {
  LoadedMovie movie;
  movie.data.assign(kFrameBytes, kMoviePadByte);
  movie.loadedLength = movie.data.size();
  // Set directly, since moviePositionCount of one frame would give -1; fileLength stays 0.
  movie.positionCount = 1;
  return movie;
}

MovieReadResult readMovieFile(const std::string& path, std::uint64_t inMemoryBytes) {
  namespace fs = std::filesystem;
  MovieReadResult result;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    result.error = "cannot open " + path + ": no such file";
    return result;
  }
  if (!fs::is_regular_file(status)) {
    result.error = "cannot open " + path + ": not a regular file";
    return result;
  }
  const std::uintmax_t length = fs::file_size(path, ec);
  if (ec) {
    result.error = "cannot read " + path + ": " + ec.message();
    return result;
  }
  const std::uint64_t frames = movieFrameCount(length);
  if (frames > kMaxMovieFrames) {
    result.error = path + " holds " + std::to_string(frames) + " frames; at most " + std::to_string(kMaxMovieFrames) +
                   " can be played";
    return result;
  }
  // Streamed movies leave data empty; copies of the LoadedMovie share one window and descriptor.
  if (length > inMemoryBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      result.error = "cannot open " + path + " for reading";
      return result;
    }
    result.movie.file = std::make_shared<MovieFileWindow>(fd, length);
    result.movie.fileLength = length;
    result.movie.loadedLength = movieLoadedLength(length);
    result.movie.positionCount = moviePositionCount(result.movie.loadedLength);
    result.ok = true;
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.error = "cannot open " + path + " for reading";
    return result;
  }
  std::vector<unsigned char> bytes(length);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
  // A short count catches a file that shrank after its size was taken.
  if (static_cast<std::uintmax_t>(in.gcount()) != length || in.bad()) {
    result.error = "cannot read " + path + ": the file could not be read whole";
    return result;
  }
  result.movie = movieFromBytes(std::move(bytes));
  result.ok = true;
  return result;
}

}  // namespace kal
