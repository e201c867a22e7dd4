#include "receiver/station/waterfall_rows.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kal {

WaterfallRows::WaterfallRows(int columns, double topHz, int sampleRate)
    : sampleRate_(sampleRate), topHz_(topHz), window_(kLength), pending_(kLength) {
  columns = std::max(1, columns);
  double sum = 0.0;
  for (int i = 0; i < kLength; ++i) {
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / kLength));
    sum += window_[i];
  }
  // A full-scale sine in the middle of a bin: amplitude 32768, half of its
  // windowed sum in each of the two mirror bins.
  reference_ = std::pow(32768.0 * sum / 2.0, 2.0);

  in_ = fftwf_alloc_real(kLength);
  out_ = reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(kLength / 2 + 1));
  plan_ = fftwf_plan_dft_r2c_1d(kLength, in_, reinterpret_cast<fftwf_complex*>(out_), FFTW_ESTIMATE);

  // Each column gathers the bins whose centres lie inside it; a column
  // narrower than a bin takes the bin nearest to its centre.
  const double binHz = static_cast<double>(sampleRate) / kLength;
  first_.resize(columns);
  count_.resize(columns);
  for (int c = 0; c < columns; ++c) {
    const double lo = columnHz(c) / binHz;
    const double hi = columnHz(c + 1) / binHz;
    int from = static_cast<int>(std::ceil(lo));
    int to = static_cast<int>(std::ceil(hi));  // one past the last
    if (to <= from) {
      from = static_cast<int>(std::lround((lo + hi) / 2.0));
      to = from + 1;
    }
    from = std::clamp(from, 0, kLength / 2);
    to = std::clamp(to, from + 1, kLength / 2 + 1);
    first_[c] = from;
    count_[c] = to - from;
  }
}

WaterfallRows::~WaterfallRows() {
  fftwf_destroy_plan(plan_);
  fftwf_free(in_);
  fftwf_free(out_);
}

int WaterfallRows::push(std::span<const std::int16_t> samples, std::vector<float>& rows) {
  int made = 0;
  for (std::int16_t s : samples) {
    pending_[next_] = s;
    next_ = (next_ + 1) % kLength;
    if (filled_ < kLength) ++filled_;
    if (++sinceRow_ >= kHop && filled_ == kLength) {
      sinceRow_ = 0;
      transform(rows);
      ++made;
    }
  }
  return made;
}

void WaterfallRows::transform(std::vector<float>& rows) {
  // The ring's oldest sample is the one about to be overwritten.
  for (int i = 0; i < kLength; ++i) in_[i] = pending_[(next_ + i) % kLength] * window_[i];
  fftwf_execute(plan_);
  for (std::size_t c = 0; c < first_.size(); ++c) {
    // The strongest bin: a carrier keeps its level whatever the column width.
    double power = 0.0;
    for (int b = first_[c]; b < first_[c] + count_[c]; ++b) power = std::max<double>(power, std::norm(out_[b]));
    rows.push_back(static_cast<float>(10.0 * std::log10(power / reference_ + 1e-15)));
  }
}

}  // namespace kal
