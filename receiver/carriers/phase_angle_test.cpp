#include "receiver/carriers/phase_angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace kal {
namespace {

TEST(PhaseAngle, FollowsTheLibraryAngleAllTheWayRound) {
  // Every direction, on the axes and the diagonals too, at magnitudes from
  // the smallest a window gives to the largest.
  for (double scale : {1e-30, 1e-3, 1.0, 3e4, 1e12}) {
    for (int i = -4000; i <= 4000; ++i) {
      const double angle = i * std::numbers::pi / 4000.0;
      const std::complex<double> z = std::polar(scale, angle);
      EXPECT_NEAR(phaseAngle(z), std::arg(z), 2e-8) << "angle " << angle << " scale " << scale;
    }
  }
}

TEST(PhaseAngle, AxesAndZero) {
  struct Case {
    std::complex<double> z;
    double angle;
  };
  const double pi = std::numbers::pi;
  for (const Case& c : {Case{{0.0, 0.0}, 0.0}, Case{{2.0, 0.0}, 0.0}, Case{{0.0, 2.0}, pi / 2},
                        Case{{-2.0, 0.0}, pi}, Case{{0.0, -2.0}, -pi / 2}, Case{{-1.0, -1.0}, -3 * pi / 4}}) {
    EXPECT_NEAR(phaseAngle(c.z), c.angle, 2e-8) << c.z;
  }
}

}  // namespace
}  // namespace kal
