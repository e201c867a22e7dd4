#include "platform/files/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/file_checks.h"

namespace kal {

namespace {

std::string errnoText(int err) { return std::strerror(err); }

// The target's state, or false when it does not exist yet.
bool targetStat(const std::string& target, struct stat& st) { return ::stat(target.c_str(), &st) == 0; }

void refuseNonRegular(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) throw OutputFileError("is a folder, not a file name");
  if (!S_ISREG(st.st_mode)) {
    throw OutputFileError("is " + fileKind(st.st_mode) + ", not a regular file: not replaced");
  }
}


// Makes the rename itself durable; a folder that cannot be synced (some
// network file systems) is no reason to fail.
void syncFolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void checkReplaceable(const std::string& path) {
  std::string target;
  try {
    target = followLinks(path);
  } catch (const FileCheckError& e) {
    throw OutputFileError(e.what());
  }
  struct stat st {};
  if (targetStat(target, st)) refuseNonRegular(st);
}

AtomicOutput::AtomicOutput(std::string path) : path_(std::move(path)) {
  if (path_.empty()) throw OutputFileError("no output file name");
  if (path_.back() == '/') throw OutputFileError("is a folder, not a file name");
  checkReplaceable(path_);
  target_ = followLinks(path_);
  const auto slash = target_.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  std::string pattern = dir + "." + base + ".partial-XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) throw OutputFileError("cannot create: " + errnoText(errno));
  tempPath_ = pattern;
  struct stat st {};
  if (targetStat(target_, st)) {
    // Replacing a file keeps what it was: its permission bits, and its owner
    // and group as far as this process may give them away (root may; others
    // can at least keep a group they belong to).
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
    ::fchmod(fd_, st.st_mode & 07777);
  } else {
    // mkstemp makes the file private; give it the permissions a plain create would.
    ::fchmod(fd_, newFileMode());
  }
}

AtomicOutput::~AtomicOutput() { discard(); }

void AtomicOutput::write(const void* data, std::size_t size) {
  if (done_ || fd_ < 0) throw OutputFileError("output already closed");
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw OutputFileError("cannot write: " + errnoText(errno));
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

void AtomicOutput::commit() {
  if (done_) throw OutputFileError("output already closed");
  if (fd_ >= 0) {
    const int fd = fd_;
    fd_ = -1;
    if (::fsync(fd) != 0 && errno != EINVAL) {
      const int err = errno;
      ::close(fd);
      throw OutputFileError("cannot write: " + errnoText(err));
    }
    if (::close(fd) != 0) throw OutputFileError("cannot write: " + errnoText(errno));
  }
  // Checked again: the target may have changed while the data was written.
  struct stat st {};
  if (targetStat(target_, st)) refuseNonRegular(st);
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
    throw OutputFileError("cannot create: " + errnoText(errno));
  }
  done_ = true;
  syncFolderOf(target_);
}

void AtomicOutput::discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!done_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
  done_ = true;
}

}  // namespace kal
