// The capture schedule: the sample history of the last two capture buffers and
// the which-buffer flag. Any source that delivers 12288-sample blocks in order
// can drive it; the measuring and the rest of the chain follow each push.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "formats/picture_signal.h"

namespace kal {

// The previous capture buffer in entries 0..12287, the newest in 12288..24575,
// and entry 24576, never written, reading 0.
using SampleHistory = std::array<std::int16_t, kHistorySamples + 1>;

class CaptureSchedule {
 public:
  // Copies a completed buffer and shifts it into the history; flips the flag.
  void push(std::span<const std::int16_t, kCaptureSamples> block);

  const SampleHistory& history() const { return history_; }
  // +1: the next buffer to complete is capture buffer 1; -1: capture buffer 2.
  int whichBuffer() const { return whichBuffer_; }
  long long completedBuffers() const { return completed_; }

 private:
  SampleHistory history_{};
  int whichBuffer_ = 1;
  long long completed_ = 0;
};

}  // namespace kal
