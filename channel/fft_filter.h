// A long FIR filter on a complex stream by fast convolution (overlap-save
// with FFTW): the same output as the direct sum, at a small fraction of the
// work for the thousand-tap filters of the channel. Output sample n is the
// filter's output for input n - blockDelay(): each block of input is filtered
// once it is complete.
#pragma once

#include <complex>
#include <span>
#include <vector>

struct fftw_plan_s;

namespace kal::channel {

class FftFilter {
 public:
  explicit FftFilter(const std::vector<std::complex<double>>& taps);
  ~FftFilter();
  FftFilter(const FftFilter&) = delete;
  FftFilter& operator=(const FftFilter&) = delete;

  int blockDelay() const { return static_cast<int>(block_); }
  // In place.
  void process(std::span<std::complex<float>> samples);

 private:
  void filterBlock();

  std::size_t size_ = 0;                        // FFT length
  std::size_t overlap_ = 0;                     // taps - 1
  std::size_t block_ = 0;                       // new samples per FFT
  std::vector<std::complex<double>> response_;  // FFT of the taps, divided by size_
  std::complex<double>* time_ = nullptr;        // FFTW buffers
  std::complex<double>* freq_ = nullptr;
  fftw_plan_s* forward_ = nullptr;
  fftw_plan_s* backward_ = nullptr;
  std::vector<std::complex<double>> input_;  // overlap_ old samples, then the block being filled
  std::vector<std::complex<float>> output_;  // the last filtered block
  std::size_t fill_ = 0;                     // samples of the current block so far
};

}  // namespace kal::channel
