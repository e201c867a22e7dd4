#include "receiver/tuning/shift_tracker.h"

#include <algorithm>
#include <cmath>

#include "formats/picture_signal.h"

namespace kal {
namespace {

// The comb places the shift by where the carriers' power lies, so the
// picture's content moves it: measured 0.3..0.6 Hz RMS (1.1 Hz at worst) on
// pictures with detail from 6 to 100 dB, 3 Hz on a plain black or white one
// (whose boundaries are not found either).
constexpr double kCombError = 1.0;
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
// foretells is an outlier (once three readings have set the track).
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
  for (Model& m : model_) m = Model{hz, 0.0, kCombError * kCombError, 0.0, 0.0};
  model_[kDrifting].pdd = kDriftStart * kDriftStart;
  weight_[kSteady] = 1.0 - kDriftingAtStart;
  weight_[kDrifting] = kDriftingAtStart;
  measurements_ = 0;
}

void ShiftTracker::reset() { *this = ShiftTracker(); }

void ShiftTracker::advanceTo(double seconds) {
  const double dt = seconds - time_;
  if (dt <= 0.0) return;
  // The steady model keeps no drift; the drifting one: P = F P F^T + Q with
  // F = [1 dt; 0 1].
  model_[kSteady].pss += kShiftWander * kShiftWander * dt;
  Model& d = model_[kDrifting];
  d.shift += d.drift * dt;
  d.pss += 2.0 * dt * d.psd + dt * dt * d.pdd + kShiftWander * kShiftWander * dt;
  d.psd += dt * d.pdd;
  d.pdd += kDriftWander * kDriftWander * dt;
  const double turn = std::min(0.5, kTurnPerSecond * dt);
  const double drifting = weight_[kDrifting] * (1.0 - turn) + weight_[kSteady] * turn;
  weight_[kDrifting] = drifting;
  weight_[kSteady] = 1.0 - drifting;
  time_ = seconds;
}

void ShiftTracker::measured(double removedHz, double readingHz, double error, double gain, double seconds) {
  if (!started_ || !std::isfinite(removedHz) || !std::isfinite(readingHz) || !std::isfinite(error) || !(gain > 0.0)) {
    return;
  }
  advanceTo(seconds);
  const double r = error * error;
  // Each model's innovation and its variance: the reading is gain times the
  // shift missed, plus noise.
  double innovation[kModels], variance[kModels];
  double meanInnovation = 0.0;
  for (int i = 0; i < kModels; ++i) {
    innovation[i] = readingHz - gain * (model_[i].shift - removedHz);
    variance[i] = gain * gain * model_[i].pss + r;
    meanInnovation += weight_[i] * innovation[i];
  }
  double spread = 0.0;
  for (int i = 0; i < kModels; ++i) {
    spread += weight_[i] * (variance[i] + (innovation[i] - meanInnovation) * (innovation[i] - meanInnovation));
  }
  if (measurements_ >= kReadingsBeforeOutliers &&
      meanInnovation * meanInnovation > kOutlierSigmas * kOutlierSigmas * spread) {
    return;
  }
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
  for (int i = 0; i < kModels; ++i) {
    Model& m = model_[i];
    const double ks = gain * m.pss / variance[i], kd = gain * m.psd / variance[i];
    m.shift += ks * innovation[i];
    m.drift += kd * innovation[i];
    const double pss = (1.0 - ks * gain) * m.pss;
    const double psd = (1.0 - ks * gain) * m.psd;
    m.pdd -= kd * gain * m.psd;
    m.pss = pss;
    m.psd = psd;
  }
  ++measurements_;
}

double ShiftTracker::shift(double seconds) const {
  if (!started_) return 0.0;
  const double dt = std::max(0.0, seconds - time_);
  double s = 0.0;
  for (int i = 0; i < kModels; ++i) s += weight_[i] * model_[i].shiftAt(dt);
  return s;
}

double ShiftTracker::drift() const {
  return started_ ? weight_[kDrifting] * model_[kDrifting].drift : 0.0;
}

double ShiftTracker::error() const {
  if (!started_) return INFINITY;
  const double mean = shift(time_);
  double variance = 0.0;
  for (int i = 0; i < kModels; ++i) {
    const double off = model_[i].shift - mean;
    variance += weight_[i] * (model_[i].pss + off * off);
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
