// The modulator's sine: a polynomial with fused multiply-adds, for phases in
// [0, 8), accurate to about an ulp. Written once here for one value at a time;
// sine4_avx2.h does the same operations in vector lanes. Each fused
// multiply-add rounds once, on every processor, so every machine gets the same
// bits (std::fma is one instruction where the processor has it).
#pragma once

#include <cmath>

namespace kal::sine4 {

// sin on [-pi/4, pi/4] and cos on the same range: the classic minimax kernels
// (error below one ulp), after reduction by multiples of pi/2 with a two-part
// pi/2 and fused multiply-adds (the phases are small, so this is exact enough).
inline constexpr double kTwoOverPi = 0.63661977236758134308;
inline constexpr double kPiOver2Hi = 1.57079632679489655800e+00;  // pi/2 rounded to double
inline constexpr double kPiOver2Lo = 6.12323399573676603587e-17;  // pi/2 - kPiOver2Hi
inline constexpr double S1 = -1.66666666666666324348e-01;
inline constexpr double S2 = 8.33333333332248946124e-03;
inline constexpr double S3 = -1.98412698298579493134e-04;
inline constexpr double S4 = 2.75573137070700676789e-06;
inline constexpr double S5 = -2.50507602534068634195e-08;
inline constexpr double S6 = 1.58969099521155010221e-10;
inline constexpr double C1 = 4.16666666666666019037e-02;
inline constexpr double C2 = -1.38888888888741095749e-03;
inline constexpr double C3 = 2.48015872894767294178e-05;
inline constexpr double C4 = -2.75573143513906633035e-07;
inline constexpr double C5 = 2.08757232129817482790e-09;
inline constexpr double C6 = -1.13596475577881948265e-11;

inline double sin1(double x) {
  const double j = std::nearbyint(x * kTwoOverPi);  // ties to even, as the vector rounding
  double r = std::fma(-j, kPiOver2Hi, x);
  r = std::fma(-j, kPiOver2Lo, r);
  const double z = r * r;

  // sin r = r + r^3 (S1 + z (S2 + ... + z S6))
  double ps = std::fma(z, S6, S5);
  ps = std::fma(z, ps, S4);
  ps = std::fma(z, ps, S3);
  ps = std::fma(z, ps, S2);
  ps = std::fma(z, ps, S1);
  const double sinR = std::fma(z * r, ps, r);

  // cos r = w + ((1 - w) - z/2) + z^2 (C1 + ... + z^5 C6), w = 1 - z/2
  double pc = std::fma(z, C6, C5);
  pc = std::fma(z, pc, C4);
  pc = std::fma(z, pc, C3);
  pc = std::fma(z, pc, C2);
  pc = std::fma(z, pc, C1);
  const double hz = z * 0.5;
  const double w = 1.0 - hz;
  const double cosR = w + std::fma(z * z, pc, (1.0 - w) - hz);

  // Quadrant j mod 4: sin, cos, -sin, -cos.
  const long long q = static_cast<long long>(j);
  const double pick = (q & 1) ? cosR : sinR;
  return (q & 2) ? -pick : pick;
}

}  // namespace kal::sine4
