// Reading a movie file for playback: the whole file is loaded into memory,
// a partial last frame is padded with spaces, and the number of play
// positions follows from the padded length.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A movie file held in memory.
struct LoadedMovie {
  std::vector<unsigned char> data;  // file bytes followed by the appended spaces
  std::uint64_t fileLength = 0;     // bytes in the file itself
  int positionCount = 0;

  // Byte at `offset` of the loaded data. Windows that reach beyond the loaded
  // data (files shorter than the window) read the pad byte there, so nothing
  // outside the buffer is ever touched.
  unsigned char at(std::size_t offset) const {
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

// Reads a whole movie file. Refuses files that cannot be read and files with
// more than kMaxMovieFrames frames (checked before anything is read).
MovieReadResult readMovieFile(const std::string& path);

}  // namespace kal
