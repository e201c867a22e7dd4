/*
 * Copies pushed samples into one reusable block buffer and calls the handler each time the buffer
 * fills. Samples left over stay for the next push. Because the buffer is overwritten by the next
 * block, the span given to the handler holds valid data only during the call.
 */
#include "platform/audio_in/block_cutter.h"

#include <algorithm>

namespace kal {

BlockCutter::BlockCutter(std::size_t blockLength, BlockHandler handler)
    : block_(blockLength), handler_(std::move(handler)) {}

void BlockCutter::push(std::span<const std::int16_t> samples) {
  while (!samples.empty()) {
    const std::size_t take = std::min(samples.size(), block_.size() - fill_);
    std::copy_n(samples.begin(), take, block_.begin() + static_cast<std::ptrdiff_t>(fill_));
    fill_ += take;
    samples = samples.subspan(take);
    if (fill_ == block_.size()) {
      fill_ = 0;
      handler_(block_);
    }
  }
}

}  // namespace kal
