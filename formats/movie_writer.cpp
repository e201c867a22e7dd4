#include "formats/movie_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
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

bool MovieWriter::open(const std::string& path, Replace replace) {
  // Nothing is emptied before the file is known to be a regular file; the
  // open does not block, as it would on a FIFO without a reader.
  struct stat st {};
  const bool other = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
  const int fd = other ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0 && !other) {
    error_ = failure("cannot open", path);
    return false;
  }
  if (other || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = "cannot record into " + path + ": not a regular file (a FIFO, device or socket)";
    if (fd >= 0) ::close(fd);
    return false;
  }
  if (replace == Replace::AtOpen && ::ftruncate(fd, 0) != 0) {
    error_ = failure("cannot empty", path);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  frames_ = 0;
  emptyAtFirstFrame_ = replace == Replace::AtFirstFrame;
  return true;
}

bool MovieWriter::append(std::span<const std::uint8_t> frames) {
  if (fd_ < 0) return true;
  if (emptyAtFirstFrame_ && !frames.empty()) {
    if (::ftruncate(fd_, 0) != 0) {
      error_ = failure("cannot empty", path_);
      return false;
    }
    emptyAtFirstFrame_ = false;
  }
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
  // End the file at the write position: it was emptied at open (or at its
  // first frame) and only appended to.
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (!emptyAtFirstFrame_ && (end < 0 || ::ftruncate(fd_, end) != 0)) {
    error_ = failure("cannot end", path_);
    ok = false;
  }
  if (::fsync(fd_) != 0 && ok) {
    error_ = failure("cannot write to", path_);
    ok = false;
  }
  emptyAtFirstFrame_ = false;
  if (::close(fd_) != 0 && ok) {
    error_ = failure("cannot close", path_);
    ok = false;
  }
  fd_ = -1;
  return ok;
}

}  // namespace kal
