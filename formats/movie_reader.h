// Reading a movie file for playback: a partial last frame is padded with
// spaces, and the number of play positions follows from the padded length.
// Files up to 16 MB are loaded into memory; longer ones (up to 460 MB) are
// read from the file a megabyte at a time around the bytes asked for, so that
// memory stays small at any length while every position is reached at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/movie_frame.h"

namespace kal {

// The position slider carries 16-bit values, so longer files cannot be played.
inline constexpr std::uint64_t kMaxMovieFrames = 65535;

// Length of the loaded data for a file of `fileLength` bytes: a partial last
// frame of r bytes gets r spaces appended; whole-frame files are unchanged.
std::uint64_t movieLoadedLength(std::uint64_t fileLength);

// Number of play positions for loaded data of `loadedLength` bytes:
// loadedLength / 7056 - 2, rounded to nearest with ties to even. Negative for
// files shorter than two frames.
int moviePositionCount(std::uint64_t loadedLength);

// Frames a file of `fileLength` bytes holds, a partial last frame counting as one.
std::uint64_t movieFrameCount(std::uint64_t fileLength);

// Files longer than this are read from the file as they play.
inline constexpr std::uint64_t kMovieInMemoryBytes = std::uint64_t{16} << 20;

// The part of a long movie file read last; see LoadedMovie::at().
class MovieFileWindow {
 public:
  // Takes the open descriptor `fd` of a file of `fileLength` bytes.
  MovieFileWindow(int fd, std::uint64_t fileLength);
  ~MovieFileWindow();
  MovieFileWindow(const MovieFileWindow&) = delete;
  MovieFileWindow& operator=(const MovieFileWindow&) = delete;

  // Byte `offset` of the file (offset < fileLength). A byte the file no longer
  // holds (it was cut while playing) or that cannot be read is the pad byte.
  unsigned char at(std::uint64_t offset) {
    if (offset - begin_ >= span_) load(offset);
    return offset - begin_ < bytes_.size() ? bytes_[offset - begin_] : kMoviePadByte;
  }

 private:
  void load(std::uint64_t offset);

  int fd_;
  std::uint64_t fileLength_;
  std::uint64_t begin_ = 0;
  std::uint64_t span_ = 0;  // bytes asked for at begin_; bytes_ may hold fewer
  std::vector<unsigned char> bytes_;
};

// A movie ready to play: held in memory, or read from its file as needed.
struct LoadedMovie {
  std::vector<unsigned char> data;        // in memory: file bytes and the appended spaces
  std::shared_ptr<MovieFileWindow> file;  // set instead when read from the file
  std::uint64_t fileLength = 0;           // bytes in the file itself
  std::uint64_t loadedLength = 0;         // fileLength with the appended spaces
  int positionCount = 0;

  // Byte at `offset` of the loaded data. Windows that reach beyond the loaded
  // data (files shorter than the window) read the pad byte there, so nothing
  // outside the data is ever touched.
  unsigned char at(std::size_t offset) const {
    if (file) return offset < fileLength ? file->at(offset) : kMoviePadByte;
    return offset < data.size() ? data[offset] : kMoviePadByte;
  }
};

// Builds the loaded form of a file's bytes (padding and position count).
LoadedMovie movieFromBytes(std::vector<unsigned char> fileBytes);

// The viewer's stand-in when no file is loaded: one frame of spaces, with a
// position count of 1 so the position slider has the range 0..1.
LoadedMovie emptyMovie();

struct MovieReadResult {
  bool ok = false;
  LoadedMovie movie;
  std::string error;  // one line, set when !ok
};

// Opens a movie file: read whole when it has at most `inMemoryBytes`, read as
// it plays otherwise. Refuses files that cannot be read, files that are not
// regular files and files with more than kMaxMovieFrames frames (checked
// before anything is read).
MovieReadResult readMovieFile(const std::string& path, std::uint64_t inMemoryBytes = kMovieInMemoryBytes);

}  // namespace kal
