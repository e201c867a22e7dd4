// The queue of picture periods waiting to be played. The sound device reads
// it in pieces of any size; each time the last byte of a period has been read,
// that period counts as handed over, which is the cue to make the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace kal {

class PeriodQueue {
 public:
  void push(std::span<const std::int16_t> period);

  // Copies `bytes` bytes of the queued samples to `out`. When the queue runs
  // dry the rest is filled with silence (a late period leaves a gap rather than
  // stopping the device). Returns how many periods were finished by this read.
  int read(char* out, std::size_t bytes);

  std::size_t queuedBytes() const;
  // Bytes of silence put in because no period was queued in time.
  std::int64_t underrunBytes() const { return underrunBytes_; }

 private:
  std::deque<std::vector<std::int16_t>> periods_;
  std::size_t offset_ = 0;  // bytes of the front period already read
  std::int64_t underrunBytes_ = 0;
};

}  // namespace kal
