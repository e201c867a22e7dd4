// A streaming sample-rate conversion of mono 16-bit samples, and the choice of
// converter for a pair of rates.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kal {

class RateConverter {
 public:
  virtual ~RateConverter() = default;
  // Feeds `input` and appends every output sample that is ready to `output`.
  virtual void process(std::span<const std::int16_t> input, std::vector<std::int16_t>& output) = 0;
  // Ends the input: appends the samples still held back by the filter. After
  // this the converter takes no more input.
  virtual void finish(std::vector<std::int16_t>& output) = 0;
};

// The converter for recordings and live input: 48000 -> 9600 samples/s is the
// decimating filter (DecimatorByFive), every other pair libsoxr at very high
// quality (Resampler). Throws std::runtime_error if libsoxr refuses the rates.
std::unique_ptr<RateConverter> makeRateConverter(double inputRate, double outputRate);

}  // namespace kal
