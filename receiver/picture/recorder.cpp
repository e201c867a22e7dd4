#include "receiver/picture/recorder.h"

#include <algorithm>

namespace kal {
namespace {

// Frame slots the demodulator can reach: two from any slot counter 0..49.
constexpr int kRecordSlots = kFramesPerBlock + 1;

}  // namespace

Recorder::Recorder() : recordBuffer_(kRecordSlots * kFrameBytes, 0) {}

Recorder::~Recorder() { finishFile(); }

bool Recorder::open(const std::string& path, Replace replace) {
  saving_ = false;
  started_ = false;
  fileOpen_ = true;
  error_.clear();
  // The file open until now keeps every frame it was given.
  const bool finished = finishFile();
  const std::string previousError = error_;

  if (!writer_.open(path, replace)) {
    error_ = writer_.error();
    fileOpen_ = false;
    savedBase_ = 0;
    return false;
  }
  std::fill(recordBuffer_.begin(), recordBuffer_.end(), 0);
  slotCounter_ = 0;
  savedBase_ = 0;
  writtenSlots_ = 0;
  report();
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
    report();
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
  savedBase_ = 0;
  return ok;
}

std::span<std::uint8_t> Recorder::recordTarget() {
  if (!saving_) return {};
  return std::span<std::uint8_t>(recordBuffer_)
      .subspan(static_cast<std::size_t>(slotCounter_) * kFrameBytes, 2 * kFrameBytes);
}

bool Recorder::countFrame() {
  if (!saving_) return true;
  ++slotCounter_;
  if (!writeWaitingFrames()) {
    // Keep the frame for Resume or Close; stop adding frames meanwhile.
    saving_ = false;
    return false;
  }
  if (fileOpen_) report();
  return true;
}

// Writes the slots of this block not yet in the file; a block written whole
// starts the slot counter again.
bool Recorder::writeWaitingFrames() {
  if (writtenSlots_ < slotCounter_) {
    const auto frames = std::span<const std::uint8_t>(recordBuffer_)
                            .subspan(static_cast<std::size_t>(writtenSlots_) * kFrameBytes,
                                     static_cast<std::size_t>(slotCounter_ - writtenSlots_) * kFrameBytes);
    if (!writer_.append(frames)) {
      error_ = writer_.error();
      return false;
    }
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
  if (!writer_.isOpen()) return true;
  bool ok = writeWaitingFrames();
  if (!writer_.finish()) {
    if (ok) error_ = writer_.error();
    ok = false;
  }
  slotCounter_ = 0;
  writtenSlots_ = 0;
  return ok;
}

}  // namespace kal
