// The movie file writer: frames appended to a file that was created or emptied
// when opened (or, if so asked, when its first frame is written). Only a
// regular file is written: a FIFO, device or socket is refused. A failed write
// leaves the file at its last whole frame; finishing cuts the file at the
// write position, flushes it to the disk and closes it. Every failure is kept
// as a one-line reason naming the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kal {

class MovieWriter {
 public:
  MovieWriter() = default;
  ~MovieWriter();  // closes a file that was not finished, without cutting it
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  // When an existing file is emptied: at once (the user chose to replace it in
  // a save dialog), or only when the first frame is written, so that a
  // recording that never receives a frame leaves the file as it was.
  enum class Replace { AtOpen, AtFirstFrame };

  // Creates `path` or empties it. Returns false (nothing open) when it cannot
  // or when `path` is not a regular file.
  bool open(const std::string& path, Replace replace = Replace::AtOpen);
  bool isOpen() const { return fd_ >= 0; }
  // Appends whole frames (a multiple of the frame size). On failure the file is
  // cut back to its last whole frame and nothing of `frames` counts as written.
  bool append(std::span<const std::uint8_t> frames);
  // Cuts the file at the write position, flushes it to the disk and closes it.
  // True when nothing is open. A file still waiting to be emptied received
  // nothing and stays as it was.
  bool finish();
  // Whole frames written since open.
  long long framesWritten() const { return frames_; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string path_;
  long long frames_ = 0;
  bool emptyAtFirstFrame_ = false;
  std::string error_;
};

}  // namespace kal
