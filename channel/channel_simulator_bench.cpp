// Time of one picture period (1.28 s) through the channel simulator, as a
// real-time factor, at the transmitter's and the receiver's sample rates:
// plain shift, then noise, fading and a clock difference on top.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "channel/channel_simulator.h"

namespace {

using kal::channel::ChannelSettings;

std::vector<float> comb(double rate) {
  std::vector<float> s(static_cast<std::size_t>(1.28 * rate));
  for (int k = 10; k <= 93; ++k) {
    for (std::size_t n = 0; n < s.size(); ++n) {
      s[n] += static_cast<float>(1200.0 * std::sin(2 * std::numbers::pi * 37.5 * k * n / rate + k));
    }
  }
  return s;
}

void PicturePeriod(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  const std::vector<float> in = comb(rate);
  ChannelSettings s;
  s.shiftHz = 61.5;
  if (state.range(1)) {
    s.snrDb = 10;
    s.fading = kal::channel::Fading::Moderate;
    s.clockPpm = 500;
  }
  kal::channel::ChannelSimulator channel(s, rate, kal::channel::meanPower(in));
  std::vector<float> out;
  for (auto _ : state) {
    out.clear();
    channel.process(in, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["realtime_factor"] =
      benchmark::Counter(1.28 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(PicturePeriod)
    ->Args({48000, 0})
    ->Args({48000, 1})
    ->Args({9600, 0})
    ->Args({9600, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
