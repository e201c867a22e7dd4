// A sample-clock difference between the sending and the receiving sound card:
// the sound is resampled by 1 / (1 + ppm 1e-6) with libsoxr (very high
// quality), so +ppm (the sending card fast) makes it shorter and every tone
// higher by that factor.
#pragma once

#include <span>
#include <vector>

struct soxr;

namespace kal::channel {

class ClockDifference {
 public:
  // Throws std::invalid_argument for a difference of -1e6 ppm or less.
  ClockDifference(double sampleRate, double ppm);
  ~ClockDifference();
  ClockDifference(const ClockDifference&) = delete;
  ClockDifference& operator=(const ClockDifference&) = delete;

  // Appends the output that is ready.
  void process(std::span<const float> in, std::vector<float>& out);
  // Ends the input and appends what the filter still holds.
  void finish(std::vector<float>& out);

 private:
  void drain(const float* in, std::size_t count, std::vector<float>& out);

  double ratio_ = 1.0;  // output samples per input sample
  soxr* soxr_ = nullptr;
  bool finished_ = false;
};

}  // namespace kal::channel
