// One viewer tick's decoding at the smallest and largest averaging counts.
#include <benchmark/benchmark.h>

#include <random>

#include "viewer/decode/view_pictures.h"
#include "viewer/decode/window_decoder.h"

namespace {

kal::LoadedMovie noiseMovie() {
  std::mt19937 rng(5);
  std::vector<unsigned char> bytes(60 * kal::kFrameBytes);
  for (auto& b : bytes) b = static_cast<unsigned char>(rng());
  return kal::movieFromBytes(std::move(bytes));
}

void BM_DecodeWindow(benchmark::State& state) {
  const kal::LoadedMovie movie = noiseMovie();
  kal::WindowDecoder decoder;
  const int averaging = static_cast<int>(state.range(0));
  int position = 0;
  for (auto _ : state) {
    position = decoder.decode(movie, position, averaging, 400, 3) + 1;
    benchmark::DoNotOptimize(decoder.display().data());
  }
}
BENCHMARK(BM_DecodeWindow)->Arg(1)->Arg(16);

void BM_LargePicture(benchmark::State& state) {
  kal::WindowDecoder decoder;
  decoder.decode(noiseMovie(), 0, 1, 512, 0);
  for (auto _ : state) benchmark::DoNotOptimize(kal::largeViewPicture(decoder.display()));
}
BENCHMARK(BM_LargePicture);

}  // namespace
