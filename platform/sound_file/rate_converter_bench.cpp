// 48000 -> 9600 samples/s for one picture period (1.28 s) of a received
// picture signal, as a real-time factor: libsoxr at very high quality against
// the decimating filter that reading a recording uses.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "formats/picture_signal.h"
#include "platform/sound_file/decimator_by_five.h"
#include "platform/sound_file/resampler.h"

namespace {

// Builds the benchmark input, kTxSamplesPerPicture samples of summed carriers at the transmit
// rate.
std::vector<std::int16_t> carriers() {
  std::vector<std::int16_t> s(kal::kTxSamplesPerPicture);
  const double pi = 4.0 * std::atan(1.0);
  for (std::size_t n = 0; n < s.size(); ++n) {
    double v = 0;
    // The sum has 28 sines, for k = 10, 13, ..., 91, at multiples of 37.5 Hz, each with phase k
    // radians; its size is at most 28 × 900 = 25200, so the cast to int16 never overflows.
    for (int k = 10; k <= 93; k += 3) v += 900.0 * std::sin(2 * pi * 37.5 * k * n / kal::kTxSampleRate + k);
    s[n] = static_cast<std::int16_t>(std::lround(v));
  }
  return s;
}

template <class Converter>
void PicturePeriod(benchmark::State& state) {
  const std::vector<std::int16_t> in = carriers();
  std::unique_ptr<kal::RateConverter> converter;
  // Resampler needs the two rates to be built, while the decimator's rates are fixed.
  if constexpr (std::is_same_v<Converter, kal::Resampler>) {
    converter = std::make_unique<kal::Resampler>(kal::kTxSampleRate, kal::kRxSampleRate);
  } else {
    converter = std::make_unique<Converter>();
  }
  std::vector<std::int16_t> out;
  // Each iteration feeds the same period to one converter that is never finished, so filter state
  // carries over as in a continuous stream; clearing `out` keeps memory flat.
  for (auto _ : state) {
    out.clear();
    converter->process(in, out);
    benchmark::DoNotOptimize(out.data());
  }
  // With kIsRate the counter is divided by the measured seconds, giving seconds of signal
  // converted per second.
  state.counters["realtime_factor"] =
      benchmark::Counter(1.28 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(PicturePeriod<kal::Resampler>)->Name("Soxr48000To9600")->Unit(benchmark::kMicrosecond);
BENCHMARK(PicturePeriod<kal::DecimatorByFive>)->Name("DecimateBy5")->Unit(benchmark::kMicrosecond);

}  // namespace
