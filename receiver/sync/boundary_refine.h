// Places a picture boundary found roughly (to a few tens of samples) to a
// fraction of a sample when the noise allows. Within the rest line every
// carrier is a steady tone at its rest frequency; at the boundary each takes
// the phase its neighbour in the synthesis order ended the old picture with.
// Seen as a whole the comb of carriers moves up one spacing there without a
// jump in phase, but the ends of that order (the first luma carrier starting
// afresh, the last colour carrier ending, the step from the last luma carrier
// to the first colour one) do jump. A window that holds a few samples of the
// other side of the boundary spreads those jumps over every bin, while a
// window wholly on one side keeps the bins between the carrier groups as
// empty as the noise leaves them. So the power of those empty bins in the
// window just before a trial boundary plus the window just after it has a
// sharp notch at the boundary, wherever in the rest line the picture puts its
// signal's energy (the agreement of the carriers' advances, which places the
// rough boundary, depends on that and comes out late by up to 20 samples).
#pragma once

#include <memory>

#include "receiver/carriers/sample_stream.h"

namespace kal {

// Holds the scratch space and the transform plan of the search (made once, by
// its owner's thread: FFTW's planner is not thread-safe).
class BoundaryRefiner {
 public:
  BoundaryRefiner();
  ~BoundaryRefiner();
  BoundaryRefiner(const BoundaryRefiner&) = delete;
  BoundaryRefiner& operator=(const BoundaryRefiner&) = delete;

  // The boundary near `rough` (absolute sample position): the notch's bottom
  // within 48 samples, to a fraction of a sample, when it stands clearly below
  // the empty bins' power around it; otherwise `rough`. A boundary must lie
  // that near: inside a picture the empty bins' power dips too, if less. The
  // stream must hold rough - 340 .. rough + 340 (otherwise `rough` is
  // returned).
  double refine(const SampleStream& stream, double rough, double mixerHz);

  struct Work;

 private:
  std::unique_ptr<Work> work_;
};

}  // namespace kal
