// The angle of a complex number, as std::arg gives it, at a fraction of the
// cost: the decoder takes the angle of every phase step of every carrier (some
// ten thousand a picture), and the library's atan2 is exact to the last bit,
// which no measured phase needs. Within 1e-8 rad of std::arg everywhere.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace kal {

inline double phaseAngle(std::complex<double> z) {
  const double x = std::abs(z.real()), y = std::abs(z.imag());
  const double big = std::max(x, y), small = std::min(x, y);
  if (big == 0.0) return 0.0;
  // atan(t) = t * p(t^2) on 0 <= t <= 1: a Chebyshev fit of degree 8 in t^2,
  // within 1e-8 of atan.
  const double t = small / big, u = t * t;
  double p = 0.0027662835017618903;
  p = p * u - 0.015731249122182697;
  p = p * u + 0.042137623589190154;
  p = p * u - 0.07456854826004107;
  p = p * u + 0.10618370636953491;
  p = p * u - 0.14197797794084968;
  p = p * u + 0.1999187202910904;
  p = p * u - 0.33333036709286273;
  p = p * u + 0.99999998178865568;
  double a = t * p;
  if (y > x) a = std::numbers::pi / 2 - a;
  if (z.real() < 0.0) a = std::numbers::pi - a;
  return std::signbit(z.imag()) ? -a : a;
}

}  // namespace kal
