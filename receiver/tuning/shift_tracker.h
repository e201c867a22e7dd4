// Follows the channel shift through time: a first value from the comb of
// carriers, then every picture's rest-line reading, weighed by its error, and
// the comb of every picture again. Two small Kalman filters run side by side
// from the comb on: one holds the shift steady, so on a steady channel it
// averages every picture since the lock; the other lets it drift (a radio
// warming up drifts a few tenths of a hertz per second). Each reading weighs
// the two by how well they foretold it, and the track is their weighted blend.
//
// The comb is off by what the picture's content does to the carriers' power,
// about half a hertz, much of it the same picture after picture (all of it on
// a still): each filter carries that offset beside the shift and its drift.
// So the combs tell how the shift moves from picture to picture (a tenth of
// the scatter of a rest reading at 10 dB), the rest readings where it is.
#pragma once

#include <array>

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
  // The comb over one picture period, centred on `seconds`, gave `hz`.
  void combMeasured(double hz, double seconds);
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
  // Rest readings taken.
  int measurements() const { return measurements_; }

 private:
  // One model's estimate at time_ of the shift, its drift and the comb's
  // offset, with their covariance.
  static constexpr int kShift = 0, kDrift = 1, kCombOffset = 2, kStates = 3;
  using Vector = std::array<double, kStates>;
  struct Model {
    Vector x{};
    std::array<Vector, kStates> p{};
    double shiftAt(double dt) const { return x[kShift] + x[kDrift] * dt; }
  };
  static constexpr int kSteady = 0, kDrifting = 1, kModels = 2;

  void advanceTo(double seconds);
  // A reading z of h . x + offset, with variance r: weighs the models and
  // updates each. False (and nothing changed) for an outlier when `gate`.
  bool update(const Vector& h, double offset, double z, double r, bool gate);

  bool started_ = false;
  double time_ = 0.0;
  Model model_[kModels];
  double weight_[kModels] = {1.0, 0.0};
  int measurements_ = 0;
};

}  // namespace kal
