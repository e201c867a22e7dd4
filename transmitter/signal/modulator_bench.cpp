#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "transmitter/signal/modulator.h"
#include "transmitter/signal/reference_modulator.h"

namespace {

std::vector<std::uint8_t> noisePicture() {
  std::mt19937 gen(1);
  std::vector<std::uint8_t> bmp(kal::kCaptureBitmapBytes);
  for (auto& v : bmp) v = static_cast<std::uint8_t>(gen());
  return bmp;
}

// Real-time factor: one call makes 1.28 s of signal.
template <auto ModulateFn>
void BM_Modulate(benchmark::State& state) {
  const auto bmp = noisePicture();
  std::vector<std::int16_t> out(kal::kTxSamplesPerPicture);
  for (auto _ : state) {
    ModulateFn(std::span<const std::uint8_t, kal::kCaptureBitmapBytes>(bmp.data(), bmp.size()),
               std::span<std::int16_t, kal::kTxSamplesPerPicture>(out.data(), out.size()));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["realtime_x"] = benchmark::Counter(1.28 * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Modulate<kal::modulate>)->Name("Modulate")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Modulate<kal::reference::modulate>)->Name("ModulateWithStdSin")->Unit(benchmark::kMillisecond);

}  // namespace
