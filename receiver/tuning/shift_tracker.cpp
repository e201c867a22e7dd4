#include "receiver/tuning/shift_tracker.h"

#include <algorithm>
#include <cmath>

#include "formats/picture_signal.h"

namespace kal {
namespace {

// The comb places the shift within a few hertz (the picture's content moves
// the carriers' power by up to 10 Hz).
constexpr double kCombError = 4.0;
// Drift: up to about 0.2 Hz/s; its change per second, and the shift's own
// wander per second.
constexpr double kDriftStart = 0.2;
constexpr double kDriftWander = 0.02;
constexpr double kShiftWander = 0.02;
// Locked: a rest line has confirmed the comb's position and the track's
// standard error is an eighth of the carrier spacing: the next comb position
// lies eight standard errors away, the decoder's reach of +-18 Hz four. (At
// 6 dB one rest line places the shift within some 8 Hz, which with the comb's
// own 4 Hz gives about 3.6 Hz: locked with the first picture.)
constexpr double kLockedError = kCarrierSpacingHz / 8.0;
// Confidence 1: the shift known to half a hertz.
constexpr double kConfidentError = 0.5;

}  // namespace

void ShiftTracker::start(double hz, double seconds) {
  started_ = true;
  time_ = seconds;
  shift_ = hz;
  drift_ = 0.0;
  pss_ = kCombError * kCombError;
  psd_ = 0.0;
  pdd_ = kDriftStart * kDriftStart;
  measurements_ = 0;
}

void ShiftTracker::reset() { *this = ShiftTracker(); }

void ShiftTracker::advanceTo(double seconds) {
  const double dt = seconds - time_;
  if (dt <= 0.0) return;
  shift_ += drift_ * dt;
  // P = F P F^T + Q with F = [1 dt; 0 1].
  pss_ += 2.0 * dt * psd_ + dt * dt * pdd_ + kShiftWander * kShiftWander * dt;
  psd_ += dt * pdd_;
  pdd_ += kDriftWander * kDriftWander * dt;
  time_ = seconds;
}

void ShiftTracker::measured(double hz, double error, double seconds) {
  if (!started_ || !std::isfinite(hz) || !std::isfinite(error)) return;
  advanceTo(seconds);
  const double r = error * error;
  const double innovation = hz - shift_;
  // A measurement far outside what the track allows is an outlier.
  if (measurements_ >= 3 && innovation * innovation > 25.0 * (pss_ + r)) return;
  const double s = pss_ + r;
  const double ks = pss_ / s, kd = psd_ / s;
  shift_ += ks * innovation;
  drift_ += kd * innovation;
  const double pss = (1.0 - ks) * pss_;
  const double psd = (1.0 - ks) * psd_;
  const double pdd = pdd_ - kd * psd_;
  pss_ = pss;
  psd_ = psd;
  pdd_ = pdd;
  ++measurements_;
}

double ShiftTracker::shift(double seconds) const {
  return started_ ? shift_ + drift_ * std::max(0.0, seconds - time_) : 0.0;
}

double ShiftTracker::error() const { return started_ ? std::sqrt(std::max(pss_, 0.0)) : INFINITY; }

LockState ShiftTracker::state() const {
  if (!started_) return LockState::Searching;
  return measurements_ >= 1 && error() < kLockedError ? LockState::Locked : LockState::Locking;
}

double ShiftTracker::confidence() const {
  if (!started_) return 0.0;
  return std::clamp(kConfidentError / std::max(error(), 1e-6), 0.0, 1.0);
}

}  // namespace kal
