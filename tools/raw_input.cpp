/*
 * Turns the bytes read from a file descriptor into signed 16-bit samples, two little-endian bytes
 * each, and passes them through a rate converter when the input and output rates differ. read
 * hands out samples from the ready_ buffer and calls refill only once that buffer is used up.
 * refill reads until at least one sample is ready or the input ends, keeping an odd trailing byte
 * for the next read. At the end of input the converter's finish output is added once.
 */
#include "tools/raw_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kal {
namespace {

constexpr std::size_t kChunkBytes = 16384;

}  // namespace

RawInput::RawInput(int fd, int rate, int outputRate) : fd_(fd), bytes_(kChunkBytes) {
  // With equal rates there is no converter and samples pass on exactly as read.
  if (rate != outputRate) resampler_ = makeRateConverter(rate, outputRate);
}

bool RawInput::refill() {
  ready_.clear();
  readyAt_ = 0;
  // Loops because one read may give no whole sample (a single byte), and the converter may give
  // nothing yet.
  while (!ended_ && ready_.empty()) {
    const ssize_t n = ::read(fd_, bytes_.data() + carried_, bytes_.size() - carried_);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("cannot read: ") + std::strerror(errno));
    }
    std::vector<std::int16_t> samples;
    if (n == 0) {
      ended_ = true;  // a last odd byte is no sample
    } else {
      const std::size_t have = carried_ + static_cast<std::size_t>(n);
      const std::size_t whole = have / 2;
      samples.resize(whole);
      for (std::size_t i = 0; i < whole; ++i) {
        // Low byte first: bytes 0x34, 0x12 give 0x1234, and 0xFF, 0xFF gives -1.
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes_[2 * i]) |
                                               static_cast<std::uint16_t>(bytes_[2 * i + 1]) << 8);
      }
      carried_ = have - 2 * whole;
      // The left-over byte moves to the front, and the next read appends after it.
      if (carried_) bytes_[0] = bytes_[2 * whole];
    }
    if (resampler_) {
      resampler_->process(samples, ready_);
      if (ended_) resampler_->finish(ready_);
    } else {
      ready_ = std::move(samples);
    }
  }
  return !ready_.empty();
}

std::size_t RawInput::read(std::int16_t* out, std::size_t count) {
  if (readyAt_ >= ready_.size() && !refill()) return 0;
  const std::size_t n = std::min(count, ready_.size() - readyAt_);
  std::copy(ready_.begin() + static_cast<long>(readyAt_), ready_.begin() + static_cast<long>(readyAt_ + n), out);
  readyAt_ += n;
  return n;
}

}  // namespace kal
