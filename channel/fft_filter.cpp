/*
 * Filters a complex stream with a fixed FIR by overlap-save fast convolution on FFTW. The
 * constructor picks the transform length, plans one forward and one backward transform over two
 * shared buffers, and keeps the scaled spectrum of the zero-padded taps. process() gathers input
 * into a block while handing out the previous block's results, and calls filterBlock() each time a
 * block is full. filterBlock() is the only user of the plans after construction.
 */
#include "channel/fft_filter.h"

#include <fftw3.h>

#include <algorithm>
#include <stdexcept>

namespace kal::channel {

FftFilter::FftFilter(const std::vector<std::complex<double>>& taps) {
  if (taps.empty()) throw std::invalid_argument("a filter needs taps");
  overlap_ = taps.size() - 1;
  // The length starts at 1024 and doubles until it is at least four times the tap count, so the
  // overlap is at most a quarter of each transform. With 1000 taps: 4096 points, overlap 999,
  // block 3097.
  size_ = 1024;
  while (size_ < 4 * taps.size()) size_ *= 2;
  block_ = size_ - overlap_;
  time_ = reinterpret_cast<std::complex<double>*>(fftw_malloc(sizeof(fftw_complex) * size_));
  freq_ = reinterpret_cast<std::complex<double>*>(fftw_malloc(sizeof(fftw_complex) * size_));
  if (!time_ || !freq_) throw std::bad_alloc();
  auto* t = reinterpret_cast<fftw_complex*>(time_);
  auto* f = reinterpret_cast<fftw_complex*>(freq_);
  forward_ = fftw_plan_dft_1d(static_cast<int>(size_), t, f, FFTW_FORWARD, FFTW_ESTIMATE);
  backward_ = fftw_plan_dft_1d(static_cast<int>(size_), f, t, FFTW_BACKWARD, FFTW_ESTIMATE);
  if (!forward_ || !backward_) throw std::runtime_error("cannot plan the filter's transforms");

  // The taps are zero-padded to the full length before their transform.
  std::fill(time_, time_ + size_, std::complex<double>());
  std::copy(taps.begin(), taps.end(), time_);
  fftw_execute(forward_);
  response_.assign(freq_, freq_ + size_);
  // FFTW's backward transform is unscaled, so dividing the response by the length here saves a
  // pass over every block.
  for (auto& v : response_) v /= static_cast<double>(size_);

  input_.assign(size_, {});
  output_.assign(block_, {});
}

FftFilter::~FftFilter() {
  if (forward_) fftw_destroy_plan(forward_);
  if (backward_) fftw_destroy_plan(backward_);
  fftw_free(time_);
  fftw_free(freq_);
}

void FftFilter::process(std::span<std::complex<float>> samples) {
  for (auto& s : samples) {
    // Inputs go after the kept overlap. Outputs come from the previous block, so the first block_
    // outputs are zero and every output lags by block_.
    input_[overlap_ + fill_] = s;
    s = output_[fill_];
    if (++fill_ == block_) {
      filterBlock();
      fill_ = 0;
    }
  }
}

void FftFilter::filterBlock() {
  std::copy(input_.begin(), input_.end(), time_);
  fftw_execute(forward_);
  // Multiplying the spectra gives the circular convolution of the buffer with the taps.
  for (std::size_t i = 0; i < size_; ++i) freq_[i] *= response_[i];
  fftw_execute(backward_);
  // The first `overlap_` results hold the circular wrap; the rest are exact.
  for (std::size_t i = 0; i < block_; ++i) output_[i] = std::complex<float>(time_[overlap_ + i]);
  // Keep the last `overlap_` inputs for the next block.
  std::copy(input_.end() - static_cast<std::ptrdiff_t>(overlap_), input_.end(), input_.begin());
}

}  // namespace kal::channel
