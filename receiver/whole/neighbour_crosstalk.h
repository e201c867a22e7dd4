// A carrier off the middle of its bin spreads into the other bins: a fifth or
// more of its strength into the next bin at the colour carriers' furthest
// values, and still a few hundredths ten bins away. Where the carriers' values
// differ, that spread turns against a carrier's own reading from one half line
// to the next and moves its phase steps, by up to a value or more on sharp
// colours. Given every carrier's values in every line, how much of a carrier's
// reading in each window lands in each other bin follows from the window's
// arithmetic alone: this takes it out of the windows of a run of carriers and
// solves their values again, a few times over.
#pragma once

#include <vector>

#include "receiver/whole/line_solver.h"
#include "receiver/whole/picture_values.h"
#include "receiver/whole/rest_crosstalk.h"

namespace kal {

class NeighbourCrosstalk {
 public:
  static constexpr int kMaxCarriers = 36;
  static constexpr int kPasses = 2;

  // Carriers of index first..last (neighbours in frequency, at most
  // kMaxCarriers): their values in `values`, decoded from `windows`, are
  // solved again from the windows with every carrier's spread into the others
  // taken out (each carrier from every other of the run). `start` and `line`
  // as the decoder's; `centre`: the value the mixer puts on the middle of a bin.
  void undo(const PictureWindows& windows, double start, double line, double centre, const LineSolver& solver,
            int first, int last, PictureValues& values);

  // Per line (0..48) or per window, the carriers side by side in single
  // precision, for the vector units.
  struct Row {
    alignas(32) float re[kMaxCarriers];
    alignas(32) float im[kMaxCarriers];
  };
  struct LineTurns {
    alignas(32) float a[kMaxCarriers];                  // pi o / 256, o the offset in bins
    alignas(32) float eRe[kMaxCarriers], eIm[kMaxCarriers];  // e^(j pi o)
    alignas(32) float hRe[kMaxCarriers], hIm[kMaxCarriers];  // a half window's own sum (times -2)
  };

 private:
  std::vector<Row> measured_, cleaned_, next_;
  std::vector<LineTurns> lines_;
};

}  // namespace kal
