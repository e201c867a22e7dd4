/*
 * A FIFO of copied periods read as a byte stream. offset_ marks how far into the front period
 * reading has got. read() copies across period boundaries, pads with zeros, and counts the periods
 * it finishes; queuedBytes() subtracts offset_ from the total.
 */
#include "platform/audio_out/period_queue.h"

#include <algorithm>
#include <cstring>

namespace kal {

void PeriodQueue::push(std::span<const std::int16_t> period) {
  // Empty periods are dropped, so every entry can finish and be counted.
  if (!period.empty()) periods_.emplace_back(period.begin(), period.end());
}

int PeriodQueue::read(char* out, std::size_t bytes) {
  int finished = 0;
  while (bytes > 0 && !periods_.empty()) {
    const auto& front = periods_.front();
    const std::size_t size = front.size() * sizeof(std::int16_t);
    // A piece may end mid-sample: reading 7 bytes of a 20-byte period leaves offset_ at 7, and the
    // next read resumes from that odd byte.
    const std::size_t n = std::min(bytes, size - offset_);
    std::memcpy(out, reinterpret_cast<const char*>(front.data()) + offset_, n);
    out += n;
    bytes -= n;
    offset_ += n;
    if (offset_ == size) {
      periods_.pop_front();
      offset_ = 0;
      ++finished;
    }
  }
  // Only bytes with nothing queued behind them are zeroed and counted as underrun.
  if (bytes > 0) {
    std::memset(out, 0, bytes);
    underrunBytes_ += static_cast<std::int64_t>(bytes);
  }
  return finished;
}

std::size_t PeriodQueue::queuedBytes() const {
  std::size_t total = 0;
  for (const auto& p : periods_) total += p.size() * sizeof(std::int16_t);
  return total - offset_;
}

}  // namespace kal
