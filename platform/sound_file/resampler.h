// Streaming sample-rate conversion of mono 16-bit samples (libsoxr, very high
// quality, no dither so that the output depends on the input only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/sound_file/rate_converter.h"

struct soxr;

namespace kal {

class Resampler final : public RateConverter {
 public:
  // Converts from `inputRate` to `outputRate` samples per second (any two
  // positive rates). Throws std::runtime_error if libsoxr refuses them.
  Resampler(double inputRate, double outputRate);
  ~Resampler() override;
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Feeds `input` and appends every output sample that is ready to `output`.
  void process(std::span<const std::int16_t> input, std::vector<std::int16_t>& output) override;
  // Ends the input: appends the samples still held back by the filter. After
  // this the resampler takes no more input.
  void finish(std::vector<std::int16_t>& output) override;

  double inputRate() const { return inputRate_; }
  double outputRate() const { return outputRate_; }

 private:
  void drain(const std::int16_t* input, std::size_t count, std::vector<std::int16_t>& output);

  double inputRate_;
  double outputRate_;
  soxr* soxr_ = nullptr;
  bool finished_ = false;
};

}  // namespace kal
