// Time of one processed capture buffer, as a real-time factor: 1.28 s of signal
// divided by the time its processing takes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "receiver/demod/fft256.h"
#include "receiver/picture/receiver_chain.h"

namespace {

std::vector<std::int16_t> signal() {
  // 49 carriers with slowly wandering offsets, like a received picture.
  std::vector<std::int16_t> s(kal::kCaptureSamples);
  const double pi = 4.0 * std::atan(1.0);
  for (int n = 0; n < kal::kCaptureSamples; ++n) {
    double v = 0;
    for (int k = 10; k <= 93; ++k) {
      if (k > 22 && k < 58) continue;
      v += 600.0 * std::sin(2 * pi * (37.5 * k + 3.0 + 0.001 * n * (k % 5)) * n / 9600.0 + k);
    }
    s[n] = static_cast<std::int16_t>(std::lround(v));
  }
  return s;
}

void setRate(benchmark::State& state) {
  state.counters["realtime_factor"] = benchmark::Counter(
      1.28 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void ProcessedBuffer(benchmark::State& state) {
  const auto block = signal();
  kal::ReceiverChain chain;
  kal::ReceiverSettings s;
  s.fineTune = state.range(0) ? 1.5f : 0.0f;
  s.noiseFilter = s.horizontalFilter = s.verticalInterpolation = state.range(0) != 0;
  chain.applySettings(s);
  const std::span<const std::int16_t, kal::kCaptureSamples> in(block.data(), block.size());
  for (auto _ : state) {
    chain.processBlock(in);
    benchmark::DoNotOptimize(chain.display().bytes().data());
  }
  setRate(state);
}
// 0: start settings; 1: tuned, every filter on.
BENCHMARK(ProcessedBuffer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void Transforms288(benchmark::State& state) {
  std::vector<float> re(kal::kFftSize * kal::kFftBatch), im(re.size());
  for (std::size_t i = 0; i < re.size(); ++i) re[i] = static_cast<float>(i % 97), im[i] = 1.0f;
  for (auto _ : state) {
    for (int i = 0; i < 288 / kal::kFftBatch; ++i) kal::fft256Batch(re.data(), im.data());
    benchmark::DoNotOptimize(re.data());
  }
  setRate(state);
}
BENCHMARK(Transforms288)->Unit(benchmark::kMicrosecond);

}  // namespace
