#include "receiver/demod/fft256.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace kal {
namespace {

const double kPi = 4.0 * std::atan(1.0);

std::complex<double> bin(const float* re, const float* im, int k) {
  const int at = fftTables().bitReverse[k];
  return {re[at], im[at]};
}

TEST(Fft256, BitReversalEntries) {
  const auto& rev = fftTables().bitReverse;
  const std::pair<int, int> cases[] = {{0, 0},    {1, 128},  {10, 80},  {22, 104},
                                       {58, 92},  {93, 186}, {60, 60},  {255, 255}};
  for (auto [n, r] : cases) EXPECT_EQ(rev[n], r) << n;
  for (int n = 0; n < kFftSize; ++n) EXPECT_EQ(rev[rev[n]], n);
}

TEST(Fft256, MatchesTheDirectSum) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-30000.0f, 30000.0f);
  float re[kFftSize], im[kFftSize];
  std::vector<std::complex<double>> x(kFftSize);
  for (int n = 0; n < kFftSize; ++n) {
    re[n] = dist(rng);
    im[n] = dist(rng);
    x[n] = {re[n], im[n]};
  }
  fft256(re, im);
  for (int k = 0; k < kFftSize; ++k) {
    std::complex<double> sum = 0;
    for (int n = 0; n < kFftSize; ++n) sum += x[n] * std::polar(1.0, 2 * kPi * k * n / kFftSize);
    EXPECT_NEAR(std::abs(bin(re, im, k) - sum), 0.0, 1e-5 * 256 * 30000) << k;
  }
}

TEST(Fft256, SignConventionAndScaling) {
  struct Case {
    const char* name;
    double sign;  // imaginary part: +sin, -sin, or 0 for a real cosine
    int peak1, peak2;
    double value;
  };
  const Case cases[] = {{"negative exponential", -1.0, 60, -1, 256.0},
                        {"positive exponential", +1.0, 196, -1, 256.0},
                        {"real cosine", 0.0, 60, 196, 128.0}};
  for (const Case& c : cases) {
    float re[kFftSize], im[kFftSize];
    for (int n = 0; n < kFftSize; ++n) {
      const double a = 2 * kPi * 60 * n / kFftSize;
      re[n] = static_cast<float>(std::cos(a));
      im[n] = static_cast<float>(c.sign * std::sin(a));
    }
    fft256(re, im);
    for (int k = 0; k < kFftSize; ++k) {
      const double expected = (k == c.peak1 || k == c.peak2) ? c.value : 0.0;
      EXPECT_NEAR(std::abs(bin(re, im, k)), expected, 1e-3) << c.name << " bin " << k;
    }
  }
  float re[kFftSize], im[kFftSize];
  for (int n = 0; n < kFftSize; ++n) re[n] = 1.0f, im[n] = 0.0f;
  fft256(re, im);
  EXPECT_EQ(bin(re, im, 0), std::complex<double>(256.0, 0.0));
  for (int k = 1; k < kFftSize; ++k) EXPECT_EQ(std::abs(bin(re, im, k)), 0.0) << k;
}

// The side-by-side transform must store exactly the values of the plain one.
TEST(Fft256, BatchIsBitIdenticalToSingle) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::uniform_real_distribution<double> unit(0.0, 6.3);
  std::vector<float> re(kFftSize * kFftBatch), im(kFftSize * kFftBatch);
  float single[kFftBatch][2][kFftSize];
  for (int round = 0; round < 20; ++round) {
    for (int b = 0; b < kFftBatch; ++b) {
      for (int n = 0; n < kFftSize; ++n) {
        const double h = sample(rng), a = unit(rng);
        single[b][0][n] = re[n * kFftBatch + b] = static_cast<float>(-h * std::sin(a));
        single[b][1][n] = im[n * kFftBatch + b] = static_cast<float>(-h * std::cos(a));
      }
      fft256(single[b][0], single[b][1]);
    }
    fft256Batch(re.data(), im.data());
    for (int b = 0; b < kFftBatch; ++b) {
      for (int n = 0; n < kFftSize; ++n) {
        ASSERT_EQ(std::memcmp(&re[n * kFftBatch + b], &single[b][0][n], sizeof(float)), 0);
        ASSERT_EQ(std::memcmp(&im[n * kFftBatch + b], &single[b][1][n], sizeof(float)), 0);
      }
    }
  }
}

}  // namespace
}  // namespace kal
