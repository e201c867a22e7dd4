// Finds the picture boundary: the middle of the rest line, where every carrier's
// phase jumps (each carrier of a new picture starts where the one before it in
// the synthesis order ended). Between two neighbouring windows of one line a
// carrier's phase advances by its value in the line between; that advance
// changes little from one line to the next within a picture, but by the
// carrier's jump (anything, and for pictures whose columns are alike the same
// for many carriers) when a window reaches across the boundary. The change,
// summed over the carriers, dips around the boundary; the dip's centre places
// it roughly (late by up to 20 samples, by how the picture spreads its signal
// over the rest line), and a notch in the power of the empty bins
// (boundary_refine.h) places it to a fraction of a sample when the noise
// allows.
#pragma once

#include <optional>
#include <vector>

#include "receiver/carriers/sample_stream.h"
#include "receiver/carriers/window_phasors.h"
#include "receiver/sync/boundary_refine.h"

namespace kal {

struct BoundaryFind {
  double position = 0.0;  // absolute sample position of the boundary
  double contrast = 0.0;  // agreement around the dip less agreement in it, 0..1
};

// For s = from, from + hop, ... up to `to`, two measures of the carriers'
// advance from the window at s - 256 to the one at s: how closely the
// carriers advance alike (the length of the mean of their unit advances, luma
// and colour apart), and how little each carrier's advance changed from the
// one a line earlier (the mean cosine of the change). Both are 1 at most.
struct Agreement {
  std::vector<double> acrossCarriers;
  std::vector<double> fromLineToLine;
};
Agreement advanceAgreement(const SampleStream& stream, WindowPhasors& windows, long long from, long long to, int hop,
                           double mixerHz);

// Searches boundaries between `from` and `to` (absolute positions; the stream
// must hold from - 513 .. to + 257). Returns the clearest one, or nothing when
// no dip stands out (silence, a black picture, noise).
std::optional<BoundaryFind> findBoundary(const SampleStream& stream, WindowPhasors& windows, BoundaryRefiner& refiner,
                                         long long from,
                                         long long to, int hop, double mixerHz);

}  // namespace kal
