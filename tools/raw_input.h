// Raw signed 16-bit little-endian mono samples from a pipe (what software
// radios such as rtl_fm write), at any rate, delivered at 9600 samples/s.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound_file/rate_converter.h"

namespace kal {

class RawInput {
 public:
  // Reads from file descriptor `fd` (not closed) samples taken at `rate`.
  RawInput(int fd, int rate, int outputRate);

  // Delivers up to `count` samples; 0 only at the end of the input. Throws
  // std::runtime_error when reading fails.
  std::size_t read(std::int16_t* out, std::size_t count);

 private:
  bool refill();

  int fd_;
  std::unique_ptr<RateConverter> resampler_;
  std::vector<unsigned char> bytes_;
  std::size_t carried_ = 0;  // bytes of a sample split between two reads
  std::vector<std::int16_t> ready_;
  std::size_t readyAt_ = 0;
  bool ended_ = false;
};

}  // namespace kal
