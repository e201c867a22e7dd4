// The 288 transforms of one receiver buffer (three sub-lines of 96 lines),
// against FFTW's single-precision plan for the same 288 transforms on the same
// machine in the same run. Every benchmark prints ratio_to_fftw: its processor
// time over FFTW's, measured alternately, the median of 15 rounds.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <complex>
#include <ctime>
#include <functional>
#include <vector>

#include "receiver/demod/fft256.h"

namespace {

constexpr int kTransforms = 288;
constexpr int kBatches = kTransforms / kal::kFftBatch;
constexpr int kBatchFloats = kal::kFftSize * kal::kFftBatch;  // one of real, imag

float sampleValue(std::size_t i) { return static_cast<float>(static_cast<int>(i * 7919 % 60001) - 30000); }

// The kernel's work: batches of kFftBatch interleaved transforms, real then
// imaginary block per batch, copied from the input every time. The imaginary
// block starts 128 bytes past a multiple of 4 KiB from the real one, as in the
// demodulator (loads of one block then never wait for stores to the other).
class KernelWork {
 public:
  static constexpr int kGap = 32;  // floats
  static constexpr int kStride = 2 * kBatchFloats + 2 * kGap;
  explicit KernelWork(void (*batch)(float*, float*)) : batch_(batch), input_(kStride * kBatches) {
    for (std::size_t i = 0; i < input_.size(); ++i) input_[i] = sampleValue(i);
    work_ = input_;
  }
  void run() {
    std::copy(input_.begin(), input_.end(), work_.begin());
    for (int i = 0; i < kBatches; ++i) {
      float* re = work_.data() + i * kStride;
      batch_(re, re + kBatchFloats + kGap);
    }
    benchmark::DoNotOptimize(work_.data());
  }

 private:
  void (*batch_)(float*, float*);
  std::vector<float> input_, work_;
};

// FFTW's best plan for 288 contiguous 256-point transforms, in place.
class FftwWork {
 public:
  FftwWork() : input_(kal::kFftSize * kTransforms) {
    for (std::size_t i = 0; i < input_.size(); ++i) input_[i] = {sampleValue(2 * i), sampleValue(2 * i + 1)};
    data_ = fftwf_alloc_complex(input_.size());
    const int n = kal::kFftSize;
    plan_ = fftwf_plan_many_dft(1, &n, kTransforms, data_, nullptr, 1, n, data_, nullptr, 1, n, FFTW_BACKWARD,
                                FFTW_MEASURE);
  }
  ~FftwWork() {
    fftwf_destroy_plan(plan_);
    fftwf_free(data_);
  }
  FftwWork(const FftwWork&) = delete;
  FftwWork& operator=(const FftwWork&) = delete;
  void run() {
    std::copy(input_.begin(), input_.end(), reinterpret_cast<std::complex<float>*>(data_));
    fftwf_execute(plan_);
    benchmark::DoNotOptimize(data_);
  }

 private:
  std::vector<std::complex<float>> input_;
  fftwf_complex* data_ = nullptr;
  fftwf_plan plan_ = nullptr;
};

FftwWork& fftw() {
  static FftwWork work;
  return work;
}

// Processor time of this (single-threaded) program: what other programs on a
// loaded machine take does not count.
double processorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

double secondsFor(const std::function<void()>& f, int calls) {
  const double t0 = processorSeconds();
  for (int i = 0; i < calls; ++i) f();
  return processorSeconds() - t0;
}

// Time of `f` over FFTW's time, rounds alternating between the two.
double ratioToFftw(const std::function<void()>& f) {
  constexpr int kRounds = 15, kCalls = 40;
  std::vector<double> ratios;
  for (int r = 0; r < kRounds; ++r) {
    const double ours = secondsFor(f, kCalls);
    const double theirs = secondsFor([] { fftw().run(); }, kCalls);
    ratios.push_back(ours / theirs);
  }
  std::nth_element(ratios.begin(), ratios.begin() + kRounds / 2, ratios.end());
  return ratios[kRounds / 2];
}

void report(benchmark::State& state, const std::function<void()>& f) {
  state.counters["ratio_to_fftw"] = ratioToFftw(f);
  state.counters["us_per_transform"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kTransforms,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void KernelTransforms(benchmark::State& state, void (*batch)(float*, float*)) {
  fftw();  // planned before anything is timed
  KernelWork work(batch);
  for (auto _ : state) work.run();
  report(state, [&] { work.run(); });
}

void FftwTransforms(benchmark::State& state) {
  for (auto _ : state) fftw().run();
  report(state, [] { fftw().run(); });
}

BENCHMARK_CAPTURE(KernelTransforms, carriers, kal::fft256BatchCarriers)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KernelTransforms, full, kal::fft256Batch)->Unit(benchmark::kMicrosecond);
BENCHMARK(FftwTransforms)->Unit(benchmark::kMicrosecond);

}  // namespace
