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
  state.counters["realtime_factor"] =
      benchmark::Counter(1.28 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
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
  constexpr int kBatches = 288 / kal::kFftBatch;
  // Real and imaginary blocks 128 bytes off a 4 KiB multiple, as in the demodulator.
  constexpr int kBlock = kal::kFftSize * kal::kFftBatch, kGap = 32, kStride = 2 * (kBlock + kGap);
  std::vector<float> input(kStride * kBatches), work(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(int(i * 7919 % 60001) - 30000);
  for (auto _ : state) {
    work = input;
    for (int i = 0; i < kBatches; ++i) {
      float* re = work.data() + i * kStride;
      kal::fft256BatchCarriers(re, re + kBlock + kGap);
    }
    benchmark::DoNotOptimize(work.data());
  }
  setRate(state);
}
BENCHMARK(Transforms288)->Unit(benchmark::kMicrosecond);

}  // namespace
