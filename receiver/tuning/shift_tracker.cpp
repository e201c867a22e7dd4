#include "receiver/tuning/shift_tracker.h"

#include <algorithm>
#include <cmath>

#include "formats/picture_signal.h"

namespace kal {
namespace {

// The comb places the shift by where the carriers' power lies, so the
// picture's content moves it: measured 0.3..0.6 Hz RMS (1.1 Hz at worst) on
// pictures with detail from 6 to 100 dB, 3 Hz on a plain black or white one
// (whose boundaries are not found either). Taken as an offset that stays
// while the pictures do and a scatter from one picture to the next (0.4 Hz
// RMS over the drawn test pictures, at 10 dB as without noise): together 1 Hz
// on the first comb. The offset wanders only slowly (Hz per root second): one
// that follows the pictures closely would take up a slow drift as well.
constexpr double kCombError = 1.0;
constexpr double kCombScatter = 0.5;
constexpr double kCombOffsetWander = 0.03;
// The shift's own wander per second, in either model.
constexpr double kShiftWander = 0.02;
// The drifting model: a drift of up to about 0.2 Hz/s, and its change per
// second.
constexpr double kDriftStart = 0.2;
constexpr double kDriftWander = 0.02;
// How likely a channel is to drift when the track starts, and how likely,
// per second, it turns from steady to drifting or back.
constexpr double kDriftingAtStart = 0.2;
constexpr double kTurnPerSecond = 0.002;
// A model keeps at least this weight, so it can win back the track.
constexpr double kLeastWeight = 1e-4;
// A reading further than this many standard errors from what the track
// foretells is an outlier (a rest reading once three of them have set the
// track; a comb always: one a carrier off lies far out).
constexpr double kOutlierSigmas = 5.0;
constexpr int kReadingsBeforeOutliers = 3;
// Locked: a rest line has confirmed the comb's position and the track's
// standard error is an eighth of the carrier spacing: the next comb position
// lies eight standard errors away, the decoder's reach of +-18 Hz four. (The
// comb's own error is under that: locked with the first rest line.)
constexpr double kLockedError = kCarrierSpacingHz / 8.0;
// Confidence 1: the shift known to half a hertz.
constexpr double kConfidentError = 0.5;

}  // namespace

void ShiftTracker::start(double hz, double seconds) {
  started_ = true;
  time_ = seconds;
  // The comb shows shift + offset: the shift as uncertain as the two
  // together, less so once the offset is known.
  const double offset = kCombError * kCombError - kCombScatter * kCombScatter;
  for (Model& m : model_) {
    m = Model{};
    m.x[kShift] = hz;
    m.p[kShift][kShift] = kCombError * kCombError;
    m.p[kShift][kCombOffset] = m.p[kCombOffset][kShift] = -offset;
    m.p[kCombOffset][kCombOffset] = offset;
  }
  model_[kDrifting].p[kDrift][kDrift] = kDriftStart * kDriftStart;
  weight_[kSteady] = 1.0 - kDriftingAtStart;
  weight_[kDrifting] = kDriftingAtStart;
  measurements_ = 0;
}

void ShiftTracker::reset() { *this = ShiftTracker(); }

void ShiftTracker::advanceTo(double seconds) {
  const double dt = seconds - time_;
  if (dt <= 0.0) return;
  // P = F P F^T + Q with the shift moved on by the drift over dt (the steady
  // model's drift and its variance stay 0).
  for (int i = 0; i < kModels; ++i) {
    Model& m = model_[i];
    m.x[kShift] += m.x[kDrift] * dt;
    for (int j = 0; j < kStates; ++j) m.p[kShift][j] += dt * m.p[kDrift][j];
    for (int j = 0; j < kStates; ++j) m.p[j][kShift] += dt * m.p[j][kDrift];
    m.p[kShift][kShift] += kShiftWander * kShiftWander * dt;
    m.p[kCombOffset][kCombOffset] += kCombOffsetWander * kCombOffsetWander * dt;
    if (i == kDrifting) m.p[kDrift][kDrift] += kDriftWander * kDriftWander * dt;
  }
  const double turn = std::min(0.5, kTurnPerSecond * dt);
  const double drifting = weight_[kDrifting] * (1.0 - turn) + weight_[kSteady] * turn;
  weight_[kDrifting] = drifting;
  weight_[kSteady] = 1.0 - drifting;
  time_ = seconds;
}

bool ShiftTracker::update(const Vector& h, double offset, double z, double r, bool gate) {
  // Each model's innovation, its variance and P h.
  double innovation[kModels], variance[kModels];
  Vector ph[kModels];
  double meanInnovation = 0.0;
  for (int i = 0; i < kModels; ++i) {
    const Model& m = model_[i];
    double foretold = offset;
    for (int j = 0; j < kStates; ++j) {
      foretold += h[j] * m.x[j];
      ph[i][j] = 0.0;
      for (int k = 0; k < kStates; ++k) ph[i][j] += m.p[j][k] * h[k];
    }
    innovation[i] = z - foretold;
    variance[i] = r;
    for (int j = 0; j < kStates; ++j) variance[i] += h[j] * ph[i][j];
    meanInnovation += weight_[i] * innovation[i];
  }
  double spread = 0.0;
  for (int i = 0; i < kModels; ++i) {
    spread += weight_[i] * (variance[i] + (innovation[i] - meanInnovation) * (innovation[i] - meanInnovation));
  }
  if (gate && meanInnovation * meanInnovation > kOutlierSigmas * kOutlierSigmas * spread) return false;
  // The models weighed by how likely each made this reading (log likelihoods,
  // against the larger one).
  double logLikelihood[kModels];
  for (int i = 0; i < kModels; ++i) {
    logLikelihood[i] = -0.5 * (innovation[i] * innovation[i] / variance[i] + std::log(variance[i]));
  }
  const double best = std::max(logLikelihood[kSteady], logLikelihood[kDrifting]);
  double total = 0.0;
  for (int i = 0; i < kModels; ++i) {
    weight_[i] *= std::exp(logLikelihood[i] - best);
    total += weight_[i];
  }
  for (double& w : weight_) w = std::clamp(w / total, kLeastWeight, 1.0 - kLeastWeight);
  // x += K y, P -= K (P h)^T with K = P h / variance.
  for (int i = 0; i < kModels; ++i) {
    Model& m = model_[i];
    for (int j = 0; j < kStates; ++j) {
      const double gain = ph[i][j] / variance[i];
      m.x[j] += gain * innovation[i];
      for (int k = 0; k < kStates; ++k) m.p[j][k] -= gain * ph[i][k];
    }
  }
  return true;
}

void ShiftTracker::measured(double removedHz, double readingHz, double error, double gain, double seconds) {
  if (!started_ || !std::isfinite(removedHz) || !std::isfinite(readingHz) || !std::isfinite(error) || !(gain > 0.0)) {
    return;
  }
  advanceTo(seconds);
  // The reading is gain times the shift missed, plus noise.
  if (update({gain, 0.0, 0.0}, -gain * removedHz, readingHz, error * error,
             measurements_ >= kReadingsBeforeOutliers)) {
    ++measurements_;
  }
}

void ShiftTracker::combMeasured(double hz, double seconds) {
  if (!started_ || !std::isfinite(hz)) return;
  advanceTo(seconds);
  update({1.0, 0.0, 1.0}, 0.0, hz, kCombScatter * kCombScatter, true);
}

double ShiftTracker::shift(double seconds) const {
  if (!started_) return 0.0;
  const double dt = std::max(0.0, seconds - time_);
  double s = 0.0;
  for (int i = 0; i < kModels; ++i) s += weight_[i] * model_[i].shiftAt(dt);
  return s;
}

double ShiftTracker::drift() const {
  return started_ ? weight_[kDrifting] * model_[kDrifting].x[kDrift] : 0.0;
}

double ShiftTracker::error() const {
  if (!started_) return INFINITY;
  const double mean = shift(time_);
  double variance = 0.0;
  for (int i = 0; i < kModels; ++i) {
    const double off = model_[i].x[kShift] - mean;
    variance += weight_[i] * (model_[i].p[kShift][kShift] + off * off);
  }
  return std::sqrt(std::max(variance, 0.0));
}

LockState ShiftTracker::state() const {
  if (!started_) return LockState::Searching;
  return measurements_ >= 1 && error() < kLockedError ? LockState::Locked : LockState::Locking;
}

double ShiftTracker::confidence() const {
  if (!started_) return 0.0;
  return std::clamp(kConfidentError / std::max(error(), 1e-6), 0.0, 1.0);
}

}  // namespace kal
