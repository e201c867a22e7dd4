#include "formats/movie_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "formats/movie_frame.h"

namespace kal {
namespace {

std::string failure(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

}  // namespace

MovieWriter::~MovieWriter() {
  if (fd_ >= 0) ::close(fd_);
}

bool MovieWriter::open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = failure("cannot open", path);
    return false;
  }
  path_ = path;
  frames_ = 0;
  return true;
}

bool MovieWriter::append(std::span<const std::uint8_t> frames) {
  if (fd_ < 0) return true;
  const std::uint8_t* data = frames.data();
  std::size_t left = frames.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      error_ = failure("cannot write to", path_);
      // Leave the file at its last whole frame.
      const off_t whole = static_cast<off_t>(frames_) * kFrameBytes;
      if (::lseek(fd_, whole, SEEK_SET) >= 0) {
        [[maybe_unused]] const int cut = ::ftruncate(fd_, whole);
      }
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  frames_ += static_cast<long long>(frames.size() / kFrameBytes);
  return true;
}

bool MovieWriter::finish() {
  if (fd_ < 0) return true;
  bool ok = true;
  // End the file at the write position: it was emptied at open and only appended to.
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (end < 0 || ::ftruncate(fd_, end) != 0) {
    error_ = failure("cannot end", path_);
    ok = false;
  }
  if (::close(fd_) != 0 && ok) {
    error_ = failure("cannot close", path_);
    ok = false;
  }
  fd_ = -1;
  return ok;
}

}  // namespace kal
