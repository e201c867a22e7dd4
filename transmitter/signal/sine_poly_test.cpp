/*
 * Checks sin1 against std::sin to within two ulps. Where AVX2 and FMA are available, it also
 * checks that the four-lane sin4 gives the same bits as sin1 for each phase. Both tests use the
 * same phases() list: seeded random phases plus runs of neighbouring doubles on both sides of each
 * (q + 1/2)·pi/2.
 */
#include "transmitter/signal/sine_poly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/cpu/vector_dispatch.h"
#include "transmitter/signal/sine4_avx2.h"

namespace kal {
namespace {

// Phases over [0, 8): random ones and those next to the quadrant boundaries,
// where the reduction changes its multiple of pi/2.
std::vector<double> phases() {
  std::vector<double> x;
  // A fixed seed gives the same random phases on every run, so a failure can be repeated.
  std::mt19937_64 gen(5);
  std::uniform_real_distribution<double> any(0.0, 8.0);
  for (int i = 0; i < 200000; ++i) x.push_back(any(gen));
  for (int q = 0; q <= 10; ++q) {
    const double edge = (q + 0.5) * 1.5707963267948966;
    // v steps down and w steps up one representable double at a time from the same edge, until v
    // is 1e-12 below it, so both sides get equally many points.
    for (double v = edge, w = edge; v > edge - 1e-12; v = std::nextafter(v, 0.0), w = std::nextafter(w, 9.0)) {
      x.push_back(v);
      x.push_back(w);
    }
  }
  x.push_back(0.0);
  return x;
}

TEST(SinePolynomial, WithinTwoUlpsOfTheLibrary) {
  for (const double x : phases()) {
    const double got = sine4::sin1(x), want = std::sin(x);
    // One ulp here is the gap from |want| to the next double above it, so the bound scales with
    // the size of the result.
    const double ulp = std::nextafter(std::fabs(want), 1e9) - std::fabs(want);
    ASSERT_LE(std::fabs(got - want), 2 * ulp) << x;
  }
}

#if KAL_X86_KERNELS
__attribute__((target("avx2,fma"))) void sin4(const double* x, double* out) {
  _mm256_storeu_pd(out, sine4::sin4(_mm256_loadu_pd(x)));
}

TEST(SinePolynomial, VectorLanesGiveTheSameBits) {
  if (!vector_dispatch::useAvx2()) GTEST_SKIP() << "no AVX2 and FMA here";
  const std::vector<double> x = phases();
  // The loop stops at the last full group of four, so up to three trailing phases get no lane
  // comparison.
  for (std::size_t i = 0; i + 4 <= x.size(); i += 4) {
    double lanes[4];
    sin4(x.data() + i, lanes);
    for (int k = 0; k < 4; ++k) {
      const double one = sine4::sin1(x[i + k]);
      // memcmp compares the raw bits, so even a result that differs only in the sign of zero
      // fails.
      ASSERT_EQ(std::memcmp(&one, &lanes[k], sizeof one), 0) << x[i + k];
    }
  }
}
#endif

}  // namespace
}  // namespace kal
