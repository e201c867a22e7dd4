// Automatic reception of whole pictures from a stream of samples at 9600/s:
// finds the channel shift (the comb of carriers, then every rest line), the
// picture boundaries and the sample clock (every rest line), and decodes every
// whole picture once, as soon as the boundary after it is found. Feed it any
// amount of samples at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "receiver/carriers/sample_stream.h"
#include "receiver/carriers/window_phasors.h"
#include "receiver/sync/boundary_refine.h"
#include "receiver/sync/picture_clock.h"
#include "receiver/tuning/comb_search.h"
#include "receiver/tuning/shift_tracker.h"
#include "receiver/whole/picture_decoder.h"
#include "receiver/whole/picture_layout.h"
#include "receiver/whole/picture_values.h"
#include "receiver/whole/still_average.h"

namespace kal {

struct WholeReceiverSettings {
  // Weigh, clamp, fill and smooth the values by their measured noise.
  bool refine = true;
  // Average consecutive copies of the same still picture.
  bool averageStills = true;
};

struct WholePicture {
  long long number = 0;       // 1, 2, ... in order of reception
  double startSeconds = 0.0;  // the picture boundary before it, from the first sample
  double shiftHz = 0.0;       // channel shift removed
  double ppm = 0.0;           // receiver clock against the sender's
  double quality = 0.0;       // mean carrier signal-to-noise ratio, dB
  int copies = 1;             // copies of a still picture averaged into it
  PictureValues values;
  RgbPicture rgb{};
};

class WholeReceiver {
 public:
  explicit WholeReceiver(WholeReceiverSettings settings = {});

  // Takes the next samples; appends every picture they complete to `done`.
  void push(std::span<const std::int16_t> samples, std::vector<WholePicture>& done);
  // The input has ended: appends the last picture when it was whole.
  void finish(std::vector<WholePicture>& done);

  // The channel shift now (Hz; 0 before the first estimate) and its track.
  double shiftHz() const { return tracker_.shift(static_cast<double>(stream_.end()) / kRxSampleRate); }
  const ShiftTracker& tracker() const { return tracker_; }
  bool synchronised() const { return synced_; }
  double ppm() const { return clock_.ppm(); }
  // Absolute sample position of the last picture boundary found.
  double lastBoundary() const { return lastBoundary_; }

 private:
  bool tryComb();
  bool tryAcquire();
  bool tryNextBoundary(std::vector<WholePicture>& done);
  void decodePicture(long long n, std::vector<WholePicture>& done);

  WholeReceiverSettings settings_;
  SampleStream stream_;
  WindowPhasors windows_;
  BoundaryRefiner refiner_;
  CombSearch comb_;
  ShiftTracker tracker_;
  PictureClock clock_;
  PictureDecoder decoder_;
  StillAverage stills_;
  CoarseShift lastComb_;

  long long combFrom_ = 0;  // where the next comb search starts
  long long scanFrom_ = 0;  // where the next search for a first boundary starts
  bool synced_ = false;
  long long next_ = 0;           // number of the next boundary to find
  long long firstBoundary_ = 0;  // number of the first boundary of this sync
  int misses_ = 0;
  int failedScans_ = 0;  // boundary searches in vain since the comb was found
  double lastBoundary_ = 0.0;
  long long pictures_ = 0;
};

}  // namespace kal
