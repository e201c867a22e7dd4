#include "receiver/demod/fft256.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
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
  const std::pair<int, int> cases[] = {{0, 0},   {1, 128},  {10, 80}, {22, 104},
                                       {58, 92}, {93, 186}, {60, 60}, {255, 255}};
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

// The side-by-side transforms must give exactly the values of the plain one
// (equal as floats: a zero may differ in sign), the carrier form on the
// carrier bins. The last rounds scale every sample by its own power of two,
// from near the smallest floats to near the largest the sums allow.
TEST(Fft256, BatchEqualsSingle) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::uniform_real_distribution<double> unit(0.0, 6.3);
  std::uniform_int_distribution<int> exponent(-140, 90);
  const auto& rev = fftTables().bitReverse;
  std::vector<float> re(kFftSize * kFftBatch), im(re.size()), re2(re.size()), im2(re.size());
  std::vector<float> single(kFftBatch * 2 * kFftSize);
  for (int round = 0; round < 14; ++round) {
    for (int b = 0; b < kFftBatch; ++b) {
      float* sr = &single[(2 * b) * kFftSize];
      float* si = &single[(2 * b + 1) * kFftSize];
      const bool silent = round == 0 && b < 2;  // zeros throughout
      for (int n = 0; n < kFftSize; ++n) {
        const double scale = round >= 10 ? std::ldexp(1.0, exponent(rng)) : 1.0;
        const double h = silent ? 0 : sample(rng) * scale, a = unit(rng);
        sr[n] = re[n * kFftBatch + b] = static_cast<float>(-h * std::sin(a));
        si[n] = im[n * kFftBatch + b] = static_cast<float>(-h * std::cos(a));
      }
      fft256(sr, si);
    }
    re2 = re;
    im2 = im;
    fft256Batch(re.data(), im.data());
    fft256BatchCarriers(re2.data(), im2.data());
    for (int b = 0; b < kFftBatch; ++b) {
      const float* sr = &single[(2 * b) * kFftSize];
      const float* si = &single[(2 * b + 1) * kFftSize];
      for (int n = 0; n < kFftSize; ++n) {
        ASSERT_EQ(re[n * kFftBatch + b], sr[n]) << b << " " << n;
        ASSERT_EQ(im[n * kFftBatch + b], si[n]) << b << " " << n;
      }
      for (int k : {10, 15, 22, 58, 77, 93}) {
        ASSERT_EQ(re2[rev[k] * kFftBatch + b], sr[rev[k]]) << k;
        ASSERT_EQ(im2[rev[k] * kFftBatch + b], si[rev[k]]) << k;
      }
      for (int k = 10; k <= 93; ++k) {
        if (k > 22 && k < 58) continue;
        ASSERT_EQ(re2[rev[k] * kFftBatch + b], sr[rev[k]]) << k;
        ASSERT_EQ(im2[rev[k] * kFftBatch + b], si[rev[k]]) << k;
      }
    }
  }
}

// Rotations by a quarter turn may swap the parts instead of forming double
// products, only where that rounds to the same floats: a pair of parts at the
// ratio limit 2^24, just inside and outside it, with a zero part, and at
// ratios from 2^29 where the swap would round otherwise. Each
// pair fills one point of every transform of the batch (all lanes agree, so
// every rotation of it takes the same path).
TEST(Fft256, QuarterTurnsAtTheRatioLimit) {
  const float limit = std::ldexp(1.0f, 24), up = 1.0f + std::ldexp(1.0f, -23), down = 1.0f - std::ldexp(1.0f, -24);
  const std::pair<float, float> parts[] = {
      {1.0f, 1.0f / limit},         {1.0f, up / limit},     {1.0f, down / limit},       {3.0f, 3.0f / limit},
      {1.0f / limit, 1.0f},         {-up / limit, 1.0f},    {5.0f, -5.0f * down / limit}, {1.0f, 0.0f},
      {0.0f, -7.0f},                {1e30f, 1e-10f},        {-1e-30f, 2e-37f},          {12345.0f, -6789.0f},
      {1.0f, std::ldexp(1.0f, -29)}, {std::ldexp(1.5f, -30), -1.0f}, {1.0f, std::ldexp(1.0f, -31)}};
  EXPECT_LT(fftTables().cosine[kFftHalf / 2], std::ldexp(1.0f, -53));
  EXPECT_EQ(fftTables().sine[kFftHalf / 2], 1.0f);
  for (int point : {64, 1, 130}) {
    for (auto [x, y] : parts) {
      float single[2][kFftSize] = {};
      single[0][point] = x;
      single[1][point] = y;
      std::vector<float> re(kFftSize * kFftBatch, 0.0f), im(re.size(), 0.0f);
      for (int b = 0; b < kFftBatch; ++b) re[point * kFftBatch + b] = x, im[point * kFftBatch + b] = y;
      fft256(single[0], single[1]);
      fft256Batch(re.data(), im.data());
      for (int n = 0; n < kFftSize; ++n) {
        ASSERT_EQ(re[n * kFftBatch], single[0][n]) << x << " " << y << " point " << point << " at " << n;
        ASSERT_EQ(im[n * kFftBatch + kFftBatch - 1], single[1][n]) << x << " " << y << " point " << point << " at " << n;
      }
    }
  }
}

}  // namespace
}  // namespace kal
