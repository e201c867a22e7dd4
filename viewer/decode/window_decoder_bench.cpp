// One viewer tick's decoding at the smallest and largest averaging counts,
// from a movie held in memory and from one read from its file as it plays.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

// The same ticks on a file of 3000 frames (21 MB) read as it plays: each tick
// moves one position on, now and then a megabyte is read.
void BM_DecodeWindowFromFile(benchmark::State& state) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kal_bench_" + std::to_string(::getpid()) + ".49");
  {
    std::mt19937 rng(5);
    std::vector<char> bytes(3000 * std::size_t{kal::kFrameBytes});
    for (auto& b : bytes) b = static_cast<char>(rng());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const kal::MovieReadResult read = kal::readMovieFile(path.string());
  if (!read.ok || !read.movie.file) state.SkipWithError("the movie is not read from its file");
  kal::WindowDecoder decoder;
  const int averaging = static_cast<int>(state.range(0));
  int position = 0;
  for (auto _ : state) {
    position = decoder.decode(read.movie, position, averaging, 400, 3) + 1;
    benchmark::DoNotOptimize(decoder.display().data());
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_DecodeWindowFromFile)->Arg(1)->Arg(16);

void BM_LargePicture(benchmark::State& state) {
  kal::WindowDecoder decoder;
  decoder.decode(noiseMovie(), 0, 1, 512, 0);
  for (auto _ : state) benchmark::DoNotOptimize(kal::largeViewPicture(decoder.display()));
}
BENCHMARK(BM_LargePicture);

}  // namespace
