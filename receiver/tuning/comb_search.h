// Coarse channel shift: where the comb of carriers sits in a long power
// spectrum. The carriers form a comb at 37.5 Hz spacing with a wide gap
// between the colour carriers 10..22 and the luma carriers 58..93 and nothing
// beside either group, so only one position of the comb fits: the carriers'
// bands hold power there, and the empty places beside the groups hold none.
#pragma once

#include <complex>
#include <span>
#include <vector>

struct fftwf_plan_s;

namespace kal {

struct CoarseShift {
  double hz = 0.0;          // how far every carrier is above its rest frequency
  double confidence = 0.0;  // 0..1: how far the best position beats the next comb position
};

class CombSearch {
 public:
  // Searches shifts within +-rangeHz in spectra of `length` samples.
  explicit CombSearch(int length = 12288, double rangeHz = 150.0);
  ~CombSearch();
  CombSearch(const CombSearch&) = delete;
  CombSearch& operator=(const CombSearch&) = delete;

  // `samples` holds exactly `length` samples at 9600 samples/s.
  CoarseShift search(std::span<const float> samples);
  // The same within +-reachHz of `aroundHz` only (a shift known to a few
  // hertz: the neighbouring comb positions, a spacing away, lie outside, so
  // the confidence only says whether the carriers stand above the empty
  // places at all).
  CoarseShift searchNear(std::span<const float> samples, double aroundHz, double reachHz);
  int length() const { return length_; }

 private:
  void transform(std::span<const float> samples);
  // The power in the bins from `from` to `to` steps of kStepHz (inclusive).
  double bandPower(long long from, long long to) const;
  // The comb's score `at` steps of kStepHz off.
  double score(int at) const;
  // The best position on the grid of kStepHz from `from` to `to` steps.
  CoarseShift best(int from, int to) const;

  int length_;
  double rangeHz_;
  float* in_ = nullptr;
  std::complex<float>* out_ = nullptr;
  fftwf_plan_s* plan_ = nullptr;
  std::vector<float> window_;
  std::vector<double> cumulative_;  // running sum of the power spectrum
};

}  // namespace kal
