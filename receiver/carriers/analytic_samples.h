// A stretch of the received signal as its analytic signal (the samples plus j
// times their Hilbert transform): only the positive frequencies, twice as
// strong. A window of real samples also holds every carrier's mirror image at
// the negative frequency, and once mixed down by a shift that is not a whole
// number of bins those images leak into the carriers' bins; here they are gone.
#pragma once

#include <array>
#include <complex>
#include <span>
#include <vector>

#include "receiver/carriers/sample_stream.h"

namespace kal {

class AnalyticSamples {
 public:
  // Half the length of the Hilbert transformer: samples this far either side
  // of a sample go into it.
  static constexpr int kReach = 35;

  AnalyticSamples();

  // Samples [from, to) of `stream`, made analytic. Samples the stream does not
  // hold (before its start or after its end) count as silence.
  void fill(const SampleStream& stream, long long from, long long to);
  // Samples already analytic (a signal built of complex carriers), the first
  // at absolute position `from`: read where they are, not copied, so they
  // must stay until the next fill or view.
  void view(long long from, std::span<const std::complex<float>> samples);

  long long begin() const { return base_; }
  long long end() const { return base_ + static_cast<long long>(size_); }
  bool holds(long long from, long long to) const { return from >= begin() && to <= end(); }
  const std::complex<float>* at(long long n) const { return samples_ + (n - base_); }

  // The transformer's taps for the odd offsets 1, 3, ..., kReach (the even
  // ones are zero; the taps before the centre are these negated).
  static constexpr int kTaps = (kReach + 1) / 2;
  const std::array<float, kTaps>& taps() const { return taps_; }

 private:
  std::array<float, kTaps> taps_{};
  std::vector<float> real_, imag_;
  std::vector<std::complex<float>> data_;
  const std::complex<float>* samples_ = nullptr;  // data_ or a view
  std::size_t size_ = 0;
  long long base_ = 0;
};

}  // namespace kal
