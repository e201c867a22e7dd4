#include "receiver/demod/capture_schedule.h"

#include <algorithm>

namespace kal {

void CaptureSchedule::push(std::span<const std::int16_t, kCaptureSamples> block) {
  // The older half takes the previously newest buffer, the newer half the block.
  std::copy(history_.begin() + kCaptureSamples, history_.begin() + kHistorySamples, history_.begin());
  std::copy(block.begin(), block.end(), history_.begin() + kCaptureSamples);
  whichBuffer_ = -whichBuffer_;
  ++completed_;
}

}  // namespace kal
