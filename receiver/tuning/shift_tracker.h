// Follows the channel shift through time: a first value from the comb of
// carriers, then every picture's rest-line measurement, weighed by its error,
// in a small Kalman filter over the shift and its drift (a radio warming up
// drifts a few tenths of a hertz per second).
#pragma once

namespace kal {

enum class LockState { Searching, Locking, Locked };

class ShiftTracker {
 public:
  // The comb gave `hz` at time `seconds`: starts (or restarts) the track.
  void start(double hz, double seconds);
  // A picture's rest line showed the shift `hz` +- `error` at time `seconds`.
  void measured(double hz, double error, double seconds);
  // Forgets the track.
  void reset();

  // The shift expected at time `seconds`.
  double shift(double seconds) const;
  double drift() const { return drift_; }  // Hz per second
  // Standard error of the shift, Hz.
  double error() const;
  LockState state() const;
  // 0..1: how sure the track is (1 once the error is well under a hertz).
  double confidence() const;
  bool started() const { return started_; }

 private:
  void advanceTo(double seconds);

  bool started_ = false;
  double time_ = 0.0;
  double shift_ = 0.0;
  double drift_ = 0.0;
  // Covariance of (shift, drift).
  double pss_ = 0.0, psd_ = 0.0, pdd_ = 0.0;
  int measurements_ = 0;
};

}  // namespace kal
