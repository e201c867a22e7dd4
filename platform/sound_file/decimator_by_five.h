// 48000 -> 9600 samples/s for recordings of the picture signal: a linear-phase
// low-pass FIR (flat within 0.002 dB up to 3.6 kHz, at least 90 dB down from
// 4.8 kHz, where the aliases of the new rate begin) of which only every fifth
// output is computed, the polyphase way. Much cheaper than libsoxr at very
// high quality for this ratio, and as good for the picture's carriers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/picture_signal.h"
#include "platform/sound_file/rate_converter.h"

namespace kal {

class DecimatorByFive final : public RateConverter {
 public:
  // The signal's sending rate down to its receiving rate.
  static constexpr int kInputRate = kTxSampleRate;
  static constexpr int kFactor = kTxSampleRate / kRxSampleRate;
  static_assert(kFactor * kRxSampleRate == kTxSampleRate);
  static constexpr double kPassBandHz = 3600.0;
  static constexpr double kStopBandHz = kRxSampleRate / 2.0;

  DecimatorByFive();

  // Output sample m is the filtered input around input sample 5 m (the
  // filter's delay is taken out); the input before the first and after the
  // last sample counts as silence. `n` input samples give round(n / 5) outputs.
  void process(std::span<const std::int16_t> input, std::vector<std::int16_t>& output) override;
  void finish(std::vector<std::int16_t>& output) override;

  // The filter's taps, applied to the input in time order (a whole number of
  // vector widths; the last is 0).
  static std::span<const float> taps();

 private:
  void emit(std::vector<std::int16_t>& output, std::int64_t upTo);
  // Room for `count` more input samples at the end of the window.
  float* extendWindow(std::size_t count);

  std::vector<float> window_;  // input not yet used up, as floats: its first filled_
  std::size_t filled_ = 0;
  std::vector<float> filtered_;
  std::size_t next_ = 0;  // where in window_ the next output's taps start
  std::int64_t inputs_ = 0;
  std::int64_t outputs_ = 0;
  bool finished_ = false;
};

}  // namespace kal
