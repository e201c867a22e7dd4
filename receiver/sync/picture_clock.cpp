#include "receiver/sync/picture_clock.h"

#include <algorithm>
#include <cmath>

namespace kal {
namespace {

constexpr std::size_t kFitPoints = 16;
// The sound cards of sender and receiver differ by at most this much.
constexpr double kMaxClockDifference = 2e-3;
// How far a boundary is found off, in samples, until the points show it.
constexpr double kBoundaryScatter = 15.0;
constexpr double kMinBoundaryScatter = 1.0;
// Each period measurement counts this much less at the next one.
constexpr double kForget = 0.9;
// The measured period takes over once it is known to this many samples.
constexpr double kMeasuredEnough = 2.0;

}  // namespace

void PictureClock::found(long long n, double position) {
  points_.push_back({n, position});
  while (points_.size() > kFitPoints) points_.pop_front();
  fit();
}

double PictureClock::boundary(long long n) const { return start_ + static_cast<double>(n) * period_; }

void PictureClock::reset() { *this = PictureClock(); }

void PictureClock::measuredPeriod(double period, double error) {
  if (!std::isfinite(period) || !(error > 0.0)) return;
  const double w = 1.0 / (error * error);
  measuredWeight_ *= kForget;
  measured_ = (measured_ * measuredWeight_ + period * w) / (measuredWeight_ + w);
  measuredWeight_ += w;
  fit();
}

void PictureClock::fit() {
  if (points_.empty()) return;
  if (measuredWeight_ * kMeasuredEnough * kMeasuredEnough >= 1.0) {
    // The line through the boundaries with the measured slope.
    period_ = std::clamp(measured_, kCaptureSamples * (1.0 - kMaxClockDifference),
                         kCaptureSamples * (1.0 + kMaxClockDifference));
    double s = 0.0;
    for (const Point& p : points_) s += p.position - static_cast<double>(p.n) * period_;
    start_ = s / static_cast<double>(points_.size());
    return;
  }
  if (points_.size() == 1) {
    start_ = points_[0].position - static_cast<double>(points_[0].n) * period_;
    return;
  }
  // Least squares through the points, numbered from the newest; the slope
  // weighed against what is known beforehand (the nominal period, give or
  // take the largest clock difference) by how well the points fix it.
  const double n0 = static_cast<double>(points_.back().n);
  double sn = 0, sp = 0, snn = 0, snp = 0;
  const double m = static_cast<double>(points_.size());
  for (const Point& p : points_) {
    const double x = static_cast<double>(p.n) - n0;
    sn += x;
    sp += p.position;
    snn += x * x;
    snp += x * p.position;
  }
  const double d = m * snn - sn * sn;
  if (d <= 0) return;
  const double slope = (m * snp - sn * sp) / d;
  double scatter = kBoundaryScatter * kBoundaryScatter;
  if (points_.size() >= 4) {
    const double at = (sp - slope * sn) / m;
    double e = 0.0;
    for (const Point& p : points_) {
      const double r = p.position - at - slope * (static_cast<double>(p.n) - n0);
      e += r * r;
    }
    scatter = std::max(e / (m - 2.0), kMinBoundaryScatter * kMinBoundaryScatter);
  }
  const double slopeVariance = scatter * m / d;
  const double priorVariance = std::pow(kCaptureSamples * kMaxClockDifference / 2.0, 2.0);
  const double period = std::clamp(
      (slope / slopeVariance + kCaptureSamples / priorVariance) / (1.0 / slopeVariance + 1.0 / priorVariance),
      kCaptureSamples * (1.0 - kMaxClockDifference), kCaptureSamples * (1.0 + kMaxClockDifference));
  const double at0 = (sp - period * sn) / m;  // fitted position of the newest boundary
  period_ = period;
  start_ = at0 - n0 * period_;
}

}  // namespace kal
