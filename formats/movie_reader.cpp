#include "formats/movie_reader.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace kal {

std::uint64_t movieLoadedLength(std::uint64_t fileLength) {
  return fileLength + fileLength % kFrameBytes;
}

int moviePositionCount(std::uint64_t loadedLength) {
  // Computed in floating point and rounded half to even (the default rounding
  // mode), so 10 frames + 1764 bytes gives 8 and 10 frames + 5292 bytes gives 10.
  const double frames = static_cast<double>(loadedLength) / kFrameBytes;
  return static_cast<int>(std::nearbyint(frames - 2.0));
}

std::uint64_t movieFrameCount(std::uint64_t fileLength) {
  return (fileLength + kFrameBytes - 1) / kFrameBytes;
}

LoadedMovie movieFromBytes(std::vector<unsigned char> fileBytes) {
  LoadedMovie movie;
  movie.fileLength = fileBytes.size();
  movie.data = std::move(fileBytes);
  movie.data.resize(movieLoadedLength(movie.fileLength), kMoviePadByte);
  movie.positionCount = moviePositionCount(movie.data.size());
  return movie;
}

LoadedMovie emptyMovie() {
  LoadedMovie movie;
  movie.data.assign(kFrameBytes, kMoviePadByte);
  movie.positionCount = 1;
  return movie;
}

MovieReadResult readMovieFile(const std::string& path) {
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
    result.error = path + " holds " + std::to_string(frames) +
                   " frames; at most " + std::to_string(kMaxMovieFrames) +
                   " can be played";
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.error = "cannot open " + path + " for reading";
    return result;
  }
  std::vector<unsigned char> bytes(length);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
  if (static_cast<std::uintmax_t>(in.gcount()) != length || in.bad()) {
    result.error = "cannot read " + path + ": the file could not be read whole";
    return result;
  }
  result.movie = movieFromBytes(std::move(bytes));
  result.ok = true;
  return result;
}

}  // namespace kal
