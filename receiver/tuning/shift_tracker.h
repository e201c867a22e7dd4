// Follows the channel shift through time: a first value from the comb of
// carriers, then every picture's rest-line reading, weighed by its error.
// Two small Kalman filters run side by side from the comb on: one holds the
// shift steady, so on a steady channel it averages every picture since the
// lock; the other lets it drift (a radio warming up drifts a few tenths of a
// hertz per second). Each reading weighs the two by how well they foretold
// it, and the track is their weighted blend.
#pragma once

namespace kal {

enum class LockState { Searching, Locking, Locked };

class ShiftTracker {
 public:
  // The comb gave `hz` at time `seconds`: starts (or restarts) the track.
  void start(double hz, double seconds);
  // A picture decoded with the shift `removedHz` taken out showed `readingHz`
  // more, +- `error`, at time `seconds`; the reading shows the share `gain`
  // of the shift missed (1: all of it).
  void measured(double removedHz, double readingHz, double error, double gain, double seconds);
  // Forgets the track.
  void reset();

  // The shift expected at time `seconds`.
  double shift(double seconds) const;
  double drift() const;  // Hz per second
  // Standard error of the shift, Hz.
  double error() const;
  // How likely the channel is drifting rather than steady, 0..1.
  double drifting() const { return started_ ? weight_[kDrifting] : 0.0; }
  LockState state() const;
  // 0..1: how sure the track is (1 once the error is well under a hertz).
  double confidence() const;
  bool started() const { return started_; }
  int measurements() const { return measurements_; }

 private:
  // One model's estimate of the shift and drift at time_, with their
  // covariance.
  struct Model {
    double shift = 0.0, drift = 0.0;
    double pss = 0.0, psd = 0.0, pdd = 0.0;
    double shiftAt(double dt) const { return shift + drift * dt; }
  };
  static constexpr int kSteady = 0, kDrifting = 1, kModels = 2;

  void advanceTo(double seconds);

  bool started_ = false;
  double time_ = 0.0;
  Model model_[kModels];
  double weight_[kModels] = {1.0, 0.0};
  int measurements_ = 0;
};

}  // namespace kal
