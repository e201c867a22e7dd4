#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/cpu/vector_dispatch.h"
#include "transmitter/signal/carrier_phase.h"
#include "transmitter/signal/modulator.h"
#include "transmitter/signal/phase_turns.h"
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

// The work a line's frequency alone sets (its turn kinds), per line: luma
// carriers (F 1740..2800) and colour-difference carriers (F 295..700).
#if KAL_X86_KERNELS
__attribute__((target("avx2,fma,bmi,bmi2,lzcnt"))) int makeAllLineTurns(const std::vector<std::int64_t>& steps,
                                                                        kal::phase_turns::LineTurns& line) {
#else
int makeAllLineTurns(const std::vector<std::int64_t>& steps, kal::phase_turns::LineTurns& line) {
#endif
  int kinds = 0;
  for (const std::int64_t step : steps) kinds += kal::phase_turns::makeLineTurns(step, line) ? line.kinds : 0;
  return kinds;
}

void BM_LineTurns(benchmark::State& state) {
  const double low = state.range(0), high = state.range(1);
  std::mt19937 gen(2);
  std::uniform_real_distribution<float> anyF{static_cast<float>(low), static_cast<float>(high)};
  std::vector<std::int64_t> steps(1000);
  for (auto& step : steps) {
    std::int64_t phase = 0;
    kal::phase_fix::toFix(0.0f, kal::phase_fix::stepOf(anyF(gen)), phase, step);
  }
  kal::phase_turns::LineTurns line;
  for (auto _ : state) benchmark::DoNotOptimize(makeAllLineTurns(steps, line));
  state.SetItemsProcessed(state.iterations() * std::int64_t(steps.size()));
}
BENCHMARK(BM_LineTurns)->Name("LineTurns/luma")->Args({1740, 2800})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineTurns)->Name("LineTurns/colour")->Args({295, 700})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Modulate<kal::reference::modulate>)->Name("ModulateWithStdSin")->Unit(benchmark::kMillisecond);

}  // namespace
