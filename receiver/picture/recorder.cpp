#include "receiver/picture/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kal {
namespace {

// Frame slots the demodulator can reach: two from any slot counter 0..49.
constexpr int kRecordSlots = kFramesPerBlock + 1;

std::string failure(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

}  // namespace

Recorder::Recorder() : recordBuffer_(kRecordSlots * kFrameBytes, 0) {}

Recorder::~Recorder() { finishFile(); }

const char* Recorder::startCaption() const {
  if (saving_) return "Pause save";
  return started_ ? "Resume" : "Start save";
}

bool Recorder::open(const std::string& path, Replace replace) {
  saving_ = false;
  started_ = false;
  fileOpen_ = true;
  error_.clear();
  // The file open until now keeps every frame it was given.
  const bool finished = finishFile();
  const std::string previousError = error_;

  // Nothing is emptied before the file is known to be a regular file; the
  // open does not block, as it would on a FIFO without a reader.
  struct stat st {};
  const bool other = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
  fd_ = other ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  const bool regular = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  const bool emptied = regular && (replace == Replace::AtFirstFrame || ::ftruncate(fd_, 0) == 0);
  if (!emptied) {
    error_ = other || (fd_ >= 0 && !regular)
                 ? "cannot record into " + path + ": not a regular file (a FIFO, device or socket)"
             : fd_ < 0 ? failure("cannot open", path)
                       : failure("cannot empty", path);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    fileOpen_ = false;
    closeEnabled_ = false;
    savedBase_ = 0;
    return false;
  }
  emptyAtFirstFrame_ = replace == Replace::AtFirstFrame;
  path_ = path;
  closeEnabled_ = true;
  std::fill(recordBuffer_.begin(), recordBuffer_.end(), 0);
  slotCounter_ = 0;
  savedBase_ = 0;
  fileFrames_ = 0;
  writtenSlots_ = 0;
  label_ = "0 frames saved    0 bytes saved";
  error_ = previousError;
  return finished;
}

void Recorder::openCancelled() {
  saving_ = false;
  started_ = false;
  fileOpen_ = false;
  savedBase_ = 0;
}

bool Recorder::toggleSaving() {
  if (!fileOpen_) return true;
  if (saving_) {
    saving_ = false;
    return true;
  }
  if (writtenSlots_ < slotCounter_) {
    if (!writeWaitingFrames()) return false;
    setLabel();
  }
  saving_ = true;
  started_ = true;
  return true;
}

bool Recorder::close() {
  const bool ok = finishFile();
  fileOpen_ = false;
  saving_ = false;
  started_ = false;
  closeEnabled_ = false;
  savedBase_ = 0;
  return ok;
}

std::span<std::uint8_t> Recorder::recordTarget() {
  if (!saving_) return {};
  return std::span<std::uint8_t>(recordBuffer_).subspan(
      static_cast<std::size_t>(slotCounter_) * kFrameBytes, 2 * kFrameBytes);
}

bool Recorder::countFrame() {
  if (!saving_) return true;
  ++slotCounter_;
  if (!writeWaitingFrames()) {
    // Keep the frame for Resume or Close; stop adding frames meanwhile.
    saving_ = false;
    return false;
  }
  if (fileOpen_) setLabel();
  return true;
}

void Recorder::setLabel() {
  const long long n = savedBase_ + slotCounter_;
  label_ = std::to_string(n) + " frames saved    " + std::to_string(n * kFrameBytes) +
           " bytes saved";
}

// Writes the slots of this block not yet in the file; a block written whole
// starts the slot counter again.
bool Recorder::writeWaitingFrames() {
  if (fd_ >= 0 && writtenSlots_ < slotCounter_) {
    if (emptyAtFirstFrame_) {
      if (::ftruncate(fd_, 0) != 0) {
        error_ = failure("cannot empty", path_);
        return false;
      }
      emptyAtFirstFrame_ = false;
    }
    const std::uint8_t* data = recordBuffer_.data() + static_cast<std::size_t>(writtenSlots_) * kFrameBytes;
    std::size_t left = static_cast<std::size_t>(slotCounter_ - writtenSlots_) * kFrameBytes;
    while (left > 0) {
      const ssize_t n = ::write(fd_, data, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;
        error_ = failure("cannot write to", path_);
        // Leave the file at its last whole frame.
        const off_t whole = static_cast<off_t>(fileFrames_) * kFrameBytes;
        if (::lseek(fd_, whole, SEEK_SET) >= 0) {
          [[maybe_unused]] const int cut = ::ftruncate(fd_, whole);
        }
        return false;
      }
      data += n;
      left -= static_cast<std::size_t>(n);
    }
    fileFrames_ += slotCounter_ - writtenSlots_;
  }
  writtenSlots_ = slotCounter_;
  if (slotCounter_ == kFramesPerBlock) {
    savedBase_ += kFramesPerBlock;
    slotCounter_ = 0;
    writtenSlots_ = 0;
  }
  return true;
}

bool Recorder::finishFile() {
  if (fd_ < 0) return true;
  bool ok = writeWaitingFrames();
  // End the file at the write position: it was emptied at Open (or at its
  // first frame) and only appended to. A file still waiting to be emptied
  // received nothing and stays as it was.
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (!emptyAtFirstFrame_ && (end < 0 || ::ftruncate(fd_, end) != 0)) {
    if (ok) error_ = failure("cannot end", path_);
    ok = false;
  }
  if (::fsync(fd_) != 0 && ok) {
    error_ = failure("cannot write to", path_);
    ok = false;
  }
  if (::close(fd_) != 0 && ok) {
    error_ = failure("cannot close", path_);
    ok = false;
  }
  fd_ = -1;
  slotCounter_ = 0;
  writtenSlots_ = 0;
  emptyAtFirstFrame_ = false;
  return ok;
}

}  // namespace kal
