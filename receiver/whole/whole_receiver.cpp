#include "receiver/whole/whole_receiver.h"

#include <algorithm>
#include <cmath>

#include "receiver/sync/boundary_search.h"
#include "receiver/whole/picture_refine.h"

namespace kal {
namespace {

constexpr int kAcquireHop = 16;
constexpr int kTrackHop = 32;
// A boundary is searched this far either side of where the clock puts it.
constexpr int kTrackReach = 1100;
// A found boundary further than this from the prediction is not believed.
constexpr double kTrackTolerance = 200.0;
// Boundaries in a row not found before the sync is given up.
constexpr int kMaxMisses = 4;
// Searches for a first boundary move on by half a picture period: each
// boundary then lies well inside one of the stretches searched (moving on by a
// whole period would put it at the same place of every stretch, and one at
// the edge of a stretch would never be found).
constexpr long long kScanStep = kCaptureSamples / 2;
// Stretches searched in vain for a boundary before the comb is searched again
// (two picture periods).
constexpr int kScansBeforeComb = 4;
// A comb search counts when it is this sure of the comb's position.
constexpr double kCombConfidence = 0.01;
constexpr double kCombAgreement = 3.0;
// Each picture's comb is searched this far (Hz) either side of the shift the
// picture is decoded with: beyond the track's error while it locks (under a
// sixth of the spacing) with the comb's own.
constexpr double kCombReach = 8.0;
// Samples a window reaches beyond the stretch it is placed in.
constexpr long long kMargin = 2 * kWindowLength + 2;
// A decoded picture whose carriers stand less far above the noise (dB) is none.
constexpr double kMinQuality = 0.0;
// Whether the period measured from the rest lines steers the picture clock.
constexpr bool kMeasurePeriod = false;
// Silence taken to stand before the first sample received: a recording that
// starts right at a picture's boundary (as `kalvox encode` writes them) still
// gives that picture, whose first windows reach a line before it.
constexpr long long kLeadIn = kMargin + 2 * kWindowLength;

}  // namespace

WholeReceiver::WholeReceiver(WholeReceiverSettings settings)
    : settings_(settings), comb_(kCaptureSamples) {
  stream_.restartAt(-kLeadIn);
  stream_.append(std::span<const std::int16_t>(std::vector<std::int16_t>(kLeadIn, 0)));
}

void WholeReceiver::push(std::span<const std::int16_t> samples, std::vector<WholePicture>& done) {
  stream_.append(samples);
  for (;;) {
    if (!tracker_.started()) {
      if (!tryComb()) break;
      continue;
    }
    if (!synced_) {
      if (!tryAcquire()) break;
      continue;
    }
    if (!tryNextBoundary(done)) break;
  }
}

bool WholeReceiver::tryComb() {
  combFrom_ = std::max(combFrom_, stream_.begin());
  if (!stream_.holds(combFrom_, combFrom_ + kCaptureSamples)) return false;
  const CoarseShift coarse = comb_.search(std::span<const float>(stream_.at(combFrom_), kCaptureSamples));
  // Two searches in a row, half a picture apart, must agree.
  const bool agrees = coarse.confidence >= kCombConfidence && lastComb_.confidence >= kCombConfidence &&
                      std::abs(coarse.hz - lastComb_.hz) <= kCombAgreement;
  lastComb_ = coarse;
  if (agrees) {
    tracker_.start(coarse.hz, static_cast<double>(combFrom_ + kCaptureSamples / 2) / kRxSampleRate);
    scanFrom_ = combFrom_ - kCaptureSamples / 2;
    lastComb_ = CoarseShift{};
  } else {
    stream_.dropBefore(combFrom_ - kCaptureSamples);
  }
  combFrom_ += kCaptureSamples / 2;
  return true;
}

bool WholeReceiver::tryAcquire() {
  scanFrom_ = std::max(scanFrom_, stream_.begin() + kMargin);
  const long long to = scanFrom_ + kCaptureSamples + 2 * kWindowLength;
  if (!stream_.holds(scanFrom_ - kMargin, to + kMargin)) return false;
  const double mixer = tracker_.shift(static_cast<double>(scanFrom_) / kRxSampleRate);
  const auto found = findBoundary(stream_, windows_, refiner_, scanFrom_, to, kAcquireHop, mixer);
  if (found) {
    failedScans_ = 0;
    synced_ = true;
    clock_.reset();
    clock_.found(0, found->position);
    lastBoundary_ = found->position;
    next_ = 1;
    firstBoundary_ = 0;
    misses_ = 0;
    stills_.reset();
  } else {
    scanFrom_ += kScanStep;
    stream_.dropBefore(scanFrom_ - kCaptureSamples - kMargin);
    // Lost for long: look for the comb again. A comb just found gets a second
    // stretch: the first may hold only the start of the signal, whose first
    // boundary has nothing before it to show.
    if (tracker_.state() != LockState::Locked && ++failedScans_ >= kScansBeforeComb) {
      failedScans_ = 0;
      tracker_.reset();
      combFrom_ = scanFrom_;
      lastComb_ = CoarseShift{};
    }
  }
  return true;
}

bool WholeReceiver::tryNextBoundary(std::vector<WholePicture>& done) {
  const double predicted = clock_.boundary(next_);
  const long long from = static_cast<long long>(std::floor(predicted)) - kTrackReach;
  const long long to = static_cast<long long>(std::ceil(predicted)) + kTrackReach;
  if (!stream_.holds(from - kMargin, to + kMargin)) return false;
  const double mixer = tracker_.shift(predicted / kRxSampleRate);
  const auto found = findBoundary(stream_, windows_, refiner_, from, to, kTrackHop, mixer);
  if (found && std::abs(found->position - predicted) < kTrackTolerance) {
    clock_.found(next_, found->position);
    lastBoundary_ = found->position;
    misses_ = 0;
  } else if (++misses_ > kMaxMisses) {
    synced_ = false;
    scanFrom_ = static_cast<long long>(predicted) - kCaptureSamples / 2;
    return true;
  }
  // The picture before the first boundary found, once the clock is known.
  if (next_ == firstBoundary_ + 1) decodePicture(firstBoundary_ - 1, done);
  decodePicture(next_ - 1, done);
  ++next_;
  stream_.dropBefore(static_cast<long long>(clock_.boundary(next_ - 1)) - 2 * kMargin);
  return true;
}

void WholeReceiver::finish(std::vector<WholePicture>& done) {
  // The last picture: its rest line ends the input, so no boundary follows.
  // A few samples of silence stand in for what the resampling may have kept
  // back at the very end.
  const std::vector<std::int16_t> pad(kWindowLength, 0);
  stream_.append(std::span<const std::int16_t>(pad));
  if (synced_) decodePicture(next_ - 1, done);
  synced_ = false;
}

void WholeReceiver::decodePicture(long long n, std::vector<WholePicture>& done) {
  const double start = clock_.boundary(n);
  const double end = clock_.boundary(n + 1);
  if (!stream_.holds(static_cast<long long>(std::floor(start)) - 2, static_cast<long long>(std::ceil(end)) + 1)) return;
  const double line = (end - start) / kLinesPerPicture;
  const double middle = 0.5 * (start + end) / kRxSampleRate;
  const double shift = tracker_.shift(middle);

  WholePicture picture;
  decoder_.decode(stream_, start, line, shift, picture.values);
  // Silence or noise where a picture would be.
  if (picture.values.quality < kMinQuality) return;
  // A rest line partly before the first sample received is half silence: it
  // tells nothing of the shift.
  const bool restReceived = start - static_cast<double>(kMargin) >= 0.0;
  if (restReceived && std::isfinite(picture.values.restShiftHz)) {
    tracker_.measured(shift, picture.values.restShiftHz, picture.values.restShiftError, kRestReadingGain, middle);
  }
  // The comb over the picture period: how the shift moves from picture to
  // picture.
  const long long first = static_cast<long long>(std::floor(start));
  if (restReceived && stream_.holds(first, first + kCaptureSamples)) {
    const CoarseShift comb =
        comb_.searchNear(std::span<const float>(stream_.at(first), kCaptureSamples), shift, kCombReach);
    if (comb.confidence > 0.0) tracker_.combMeasured(comb.hz, middle);
  }
  if (kMeasurePeriod && std::isfinite(picture.values.lineError)) {
    const double period = (end - start) / (1.0 + picture.values.lineError);
    clock_.measuredPeriod(period, (end - start) * picture.values.lineErrorError + 0.05);
  }
  if (settings_.averageStills) picture.copies = stills_.add(picture.values);
  if (settings_.refine) refinePicture(picture.values);
  picture.number = ++pictures_;
  picture.startSeconds = start / kRxSampleRate;
  picture.shiftHz = shift;
  picture.ppm = clock_.ppm();
  picture.quality = picture.values.quality;
  layOutPicture(picture.values, picture.rgb);
  done.push_back(std::move(picture));
}

}  // namespace kal
