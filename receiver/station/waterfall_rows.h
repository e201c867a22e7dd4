// The spectrum rows of the waterfall: the sound input at 9600 samples/s cut
// into overlapping Hann-windowed transforms of 2048 samples (4.7 Hz per bin, so
// neighbouring carriers 37.5 Hz apart stand well apart), one row every 768
// samples (12.5 rows a second), its power in dB relative to a full-scale sine,
// the strongest bin of each column, in a given number of columns spanning
// 0 Hz to the top frequency.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

struct fftwf_plan_s;

namespace kal {

class WaterfallRows {
 public:
  static constexpr int kLength = 2048;
  static constexpr int kHop = 768;

  WaterfallRows(int columns, double topHz = 4000.0, int sampleRate = 9600);
  ~WaterfallRows();
  WaterfallRows(const WaterfallRows&) = delete;
  WaterfallRows& operator=(const WaterfallRows&) = delete;

  // Takes the next samples; appends `columns()` values (dB) for every row they
  // complete to `rows` and returns how many rows that was.
  int push(std::span<const std::int16_t> samples, std::vector<float>& rows);

  int columns() const { return static_cast<int>(first_.size()); }
  double rowsPerSecond() const { return static_cast<double>(sampleRate_) / kHop; }
  // The frequency at the left edge of column c (c == columns(): the top).
  double columnHz(double c) const { return c * topHz_ / columns(); }
  // Forgets the samples of a row in progress (a new input).
  void reset() {
    filled_ = 0;
    sinceRow_ = 0;
  }

 private:
  void transform(std::vector<float>& rows);

  int sampleRate_;
  double topHz_;
  std::vector<float> window_;
  std::vector<float> pending_;  // ring of the last kLength samples
  int next_ = 0;                // where the next sample goes
  int filled_ = 0;              // samples in the ring so far (up to kLength)
  int sinceRow_ = 0;            // samples since the last row
  float* in_ = nullptr;
  std::complex<float>* out_ = nullptr;
  fftwf_plan_s* plan_ = nullptr;
  std::vector<int> first_;  // first bin of each column
  std::vector<int> count_;  // bins in each column
  double reference_ = 1.0;  // bin power of a full-scale sine
};

}  // namespace kal
