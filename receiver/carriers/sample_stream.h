// A stretch of received samples addressed by their absolute position in the
// stream (sample 0 is the first ever received), kept as floats. New samples go
// on the end; samples no longer needed are dropped from the front.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace kal {

class SampleStream {
 public:
  void append(std::span<const std::int16_t> samples) {
    compact();
    data_.insert(data_.end(), samples.begin(), samples.end());
  }
  void append(std::span<const float> samples) {
    compact();
    data_.insert(data_.end(), samples.begin(), samples.end());
  }
  // Forgets every sample; the next one appended is at absolute position n.
  void restartAt(long long n) {
    data_.clear();
    skip_ = 0;
    base_ = n;
  }
  // Absolute position of the first kept sample, and one past the last.
  long long begin() const { return base_; }
  long long end() const { return base_ + static_cast<long long>(data_.size()) - static_cast<long long>(skip_); }
  bool holds(long long from, long long to) const { return from >= begin() && to <= end(); }
  // The sample at absolute position n; holds(n, n + 1) must be true.
  const float* at(long long n) const { return data_.data() + skip_ + (n - base_); }
  // Forgets every sample before absolute position n.
  void dropBefore(long long n) {
    if (n <= base_) return;
    const long long drop = std::min(n, end()) - base_;
    skip_ += static_cast<std::size_t>(drop);
    base_ += drop;
  }

 private:
  // Moves the kept samples to the front once the dropped part is large.
  void compact() {
    if (skip_ > 65536 && skip_ > data_.size() / 2) {
      data_.erase(data_.begin(), data_.begin() + static_cast<long>(skip_));
      skip_ = 0;
    }
  }

  std::vector<float> data_;
  std::size_t skip_ = 0;
  long long base_ = 0;
};

}  // namespace kal
