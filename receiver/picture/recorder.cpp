#include "receiver/picture/recorder.h"

#include <fcntl.h>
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

bool Recorder::open(const std::string& path) {
  saving_ = false;
  started_ = false;
  fileOpen_ = true;
  error_.clear();
  // The file open until now keeps every frame it was given.
  const bool finished = finishFile();
  const std::string previousError = error_;

  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = failure("cannot open", path);
    fileOpen_ = false;
    closeEnabled_ = false;
    savedBase_ = 0;
    return false;
  }
  path_ = path;
  closeEnabled_ = true;
  std::fill(recordBuffer_.begin(), recordBuffer_.end(), 0);
  slotCounter_ = 0;
  savedBase_ = 0;
  fileFrames_ = 0;
  blockPending_ = false;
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
  if (blockPending_) {
    if (!writeFrames(kFramesPerBlock)) return false;
    blockPending_ = false;
    savedBase_ += kFramesPerBlock;
    slotCounter_ = 0;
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
  if (slotCounter_ == kFramesPerBlock) {
    if (!writeFrames(kFramesPerBlock)) {
      // Keep the block for Resume or Close; stop adding frames meanwhile.
      blockPending_ = true;
      saving_ = false;
      return false;
    }
    savedBase_ += kFramesPerBlock;
    slotCounter_ = 0;
  }
  if (fileOpen_) setLabel();
  return true;
}

void Recorder::setLabel() {
  const long long n = savedBase_ + slotCounter_;
  label_ = std::to_string(n) + " frames saved    " + std::to_string(n * kFrameBytes) +
           " bytes saved";
}

bool Recorder::writeFrames(int count) {
  if (fd_ < 0) return true;
  const std::uint8_t* data = recordBuffer_.data();
  std::size_t left = static_cast<std::size_t>(count) * kFrameBytes;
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
  fileFrames_ += count;
  return true;
}

bool Recorder::finishFile() {
  if (fd_ < 0) return true;
  bool ok = writeFrames(slotCounter_);
  // End the file at the write position: it was emptied at Open and only appended to.
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (end < 0 || ::ftruncate(fd_, end) != 0) {
    if (ok) error_ = failure("cannot end", path_);
    ok = false;
  }
  if (::close(fd_) != 0 && ok) {
    error_ = failure("cannot close", path_);
    ok = false;
  }
  fd_ = -1;
  slotCounter_ = 0;
  blockPending_ = false;
  return ok;
}

}  // namespace kal
