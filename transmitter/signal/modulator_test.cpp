#include "transmitter/signal/modulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "transmitter/signal/carrier_phase.h"
#include "transmitter/signal/carrier_run.h"
#include "transmitter/signal/reference_modulator.h"
#include "transmitter/signal/sine_accumulate.h"
#include "transmitter/signal/turns_memory.h"

namespace kal {
namespace {

using Bitmap = std::vector<std::uint8_t>;
using Signal = std::vector<std::int16_t>;
constexpr double kPi = std::numbers::pi;

// A source picture in source coordinates (x right, y down), packed as the
// capture bitmap: bottom-up rows of blue, green, red.
struct Rgb {
  int r, g, b;
};
Bitmap makeBitmap(const std::function<Rgb(int x, int y)>& pixel) {
  Bitmap bmp(kCaptureBitmapBytes);
  for (int y = 0; y < kSourceHeight; ++y) {
    for (int x = 0; x < kSourceWidth; ++x) {
      const Rgb p = pixel(x, y);
      const std::size_t at = (kSourceHeight - 1 - y) * kCaptureRowBytes + 3 * x;
      bmp[at] = static_cast<std::uint8_t>(p.b);
      bmp[at + 1] = static_cast<std::uint8_t>(p.g);
      bmp[at + 2] = static_cast<std::uint8_t>(p.r);
    }
  }
  return bmp;
}

Bitmap uniform(int r, int g, int b) {
  return makeBitmap([=](int, int) { return Rgb{r, g, b}; });
}

Bitmap noise(unsigned seed) {
  std::mt19937 gen(seed);
  Bitmap bmp(kCaptureBitmapBytes);
  for (auto& v : bmp) v = static_cast<std::uint8_t>(gen());
  return bmp;
}

Signal modulateFast(const Bitmap& bmp) {
  Signal out(kTxSamplesPerPicture, 12345);
  modulate(std::span<const std::uint8_t, kCaptureBitmapBytes>(bmp.data(), kCaptureBitmapBytes),
           std::span<std::int16_t, kTxSamplesPerPicture>(out.data(), kTxSamplesPerPicture));
  return out;
}

using Wide = std::vector<std::int32_t>;
Wide modulateWide(const Bitmap& bmp) {
  Wide out(kTxSamplesPerPicture);
  modulateUnlimited(std::span<const std::uint8_t, kCaptureBitmapBytes>(bmp.data(), kCaptureBitmapBytes),
                    std::span<std::int32_t, kTxSamplesPerPicture>(out.data(), kTxSamplesPerPicture));
  return out;
}

Signal modulateSlow(const Bitmap& bmp) {
  Signal out(kTxSamplesPerPicture);
  reference::modulate(std::span<const std::uint8_t, kCaptureBitmapBytes>(bmp.data(), kCaptureBitmapBytes),
                      std::span<std::int16_t, kTxSamplesPerPicture>(out.data(), kTxSamplesPerPicture));
  return out;
}

// Phase of carrier k's rest frequency (k cycles per line) over `lines` whole
// lines from line t on. One line, unwindowed, makes every carrier at rest
// orthogonal to the others; three lines under a Hann window keep carriers
// that are off their rest frequencies apart.
double phaseOf(const Wide& s, int k, int t, int lines = 1) {
  std::complex<double> sum;
  const int start = kTxSamplesPerLine * t - kTxSamplesPerLine / 2;
  const int length = kTxSamplesPerLine * lines;
  for (int n = 0; n < length; ++n) {
    const double w = lines > 1 ? 1 - std::cos(2 * kPi * (n + 0.5) / length) : 1.0;
    sum += w * double(s[start + n]) * std::polar(1.0, -2 * kPi * k * n / kTxSamplesPerLine);
  }
  return std::arg(sum);
}

double wrap(double a) { return std::remainder(a, 2 * kPi); }

TEST(Modulator, AgreesWithTheDirectComputationWithinOneUnit) {
  // Both samples of every pair are equal; the fast sine may move a sample by
  // one unit against std::sin (it does so about once in 1e6 pictures).
  const struct {
    const char* name;
    Bitmap bmp;
  } cases[] = {
      {"black", uniform(0, 0, 0)},
      {"white", uniform(255, 255, 255)},
      {"grey", uniform(128, 128, 128)},
      {"noise", noise(7)},
      {"noise2", noise(8)},
      {"bars", makeBitmap([](int x, int y) {
         const int bar = x / 12;
         return Rgb{bar & 1 ? 255 : 0, bar & 2 ? 255 : 0, bar & 4 ? 255 : y * 2};
       })},
  };
  int worst = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Signal fast = modulateFast(c.bmp);
    const Signal slow = modulateSlow(c.bmp);
    int differing = 0;
    for (int n = 0; n < kTxSamplesPerPicture; ++n) {
      const int d = std::abs(fast[n] - slow[n]);
      worst = std::max(worst, d);
      differing += d != 0;
      if (n % 2 == 1) {
        ASSERT_EQ(fast[n], fast[n - 1]) << "pair " << n / 2;
      }
    }
    EXPECT_LE(worst, 1);
    std::printf("%-6s: %d samples differ from the std::sin computation\n", c.name, differing);
  }
  RecordProperty("max_difference", worst);
}

TEST(Modulator, PhaseRunsFollowTheRecurrenceExactly) {
  // The fast run against the plain recurrence and std::sin, over several
  // lines. F = 640 and 1920 make the sum fall exactly half way between two
  // floats (a tie the fixed-point step rounds the other way), so the run
  // must notice and redo those steps; 324 pairs is a whole number of blocks of
  // four but not of eight, 322 of neither.
  std::mt19937 gen(9);
  std::uniform_real_distribution<float> anyF(295.0f, 2800.0f);
  const float frequencies[] = {640.0f, 1920.0f, 295.25f, 2797.97f, anyF(gen), anyF(gen), anyF(gen)};
  for (const float F : frequencies) {
    for (const float start : {0.0f, 3.1f, 6.2831f}) {
      for (const int count : {640, 324, 322}) {
        SCOPED_TRACE(testing::Message() << "F " << F << " start " << start << " count " << count);
        std::vector<double> fastSums(count, 7.0), slowSums(count, 7.0), scratch(count + 1), phases(count);
        float fast = start, slow = start;
        for (int line = 0; line < 5; ++line) {
          fast = synthesiseRun(fast, F, count, fastSums.data(), 1200.0, scratch.data());
          slow = advancePhaseDirect(slow, F, count, phases.data());
          accumulateSineLibm(phases.data(), slowSums.data(), count, 1200.0);
          ASSERT_EQ(fast, slow) << "line " << line;
        }
        for (int n = 0; n < count; ++n) ASSERT_NEAR(fastSums[n], slowSums[n], 1.0) << n;
      }
    }
  }
}

TEST(Modulator, LinesGiveTheSameBitsAsTheDirectRecurrenceAndSine) {
  // Every kernel must give the bits of the direct recurrence and sin1 (which
  // accumulateSine computes in every form): chained lines at picture-like
  // frequencies, the tie frequencies 640, 660 and 1920, whole and odd lengths;
  // 800 and 2240 meet a tie every eight to ten steps, 640 every third.
  const float frequencies[] = {295.25f, 300.0f,   451.8f,  660.0f,  640.0f,   1740.0f, 800.0f,
                               2240.0f, 1755.37f, 1920.0f, 2047.5f, 2400.25f, 2797.97f};
  // The form with whole-number sums (what the modulator uses) must agree too,
  // with the turns made afresh and kept from the lines before (every
  // frequency comes back on the next round, some into a slot another took).
  for (const int count : {640, 320, 322}) {
    for (const float start : {0.0f, 1e-6f, 3.1f, 6.2831f}) {
      std::vector<double> fastSums(count, 3.0), slowSums(count, 3.0), scratch(2 * count + 1), phases(count);
      std::vector<float> wholeSums(count, 3.0f), keptSums(count, 3.0f);
      const auto memory = std::make_unique<phase_turns::TurnsMemory>();
      float fast = start, slow = start, whole = start, kept = start;
      for (int line = 0; line < 3; ++line) {
        for (const float F : frequencies) {
          SCOPED_TRACE(testing::Message() << "F " << F << " start " << start << " count " << count);
          fast = synthesiseRun(fast, F, count, fastSums.data(), kCarrierAmplitude, scratch.data());
          whole = synthesiseRunWhole(whole, F, count, wholeSums.data(), scratch.data());
          kept = synthesiseRunWhole(kept, F, count, keptSums.data(), scratch.data(), memory.get());
          slow = advancePhaseDirect(slow, F, count, phases.data());
          accumulateSine(phases.data(), slowSums.data(), count, kCarrierAmplitude);
          ASSERT_EQ(fast, slow);
          ASSERT_EQ(whole, slow);
          ASSERT_EQ(kept, slow);
          ASSERT_EQ(fastSums, slowSums);
          ASSERT_EQ(std::vector<double>(wholeSums.begin(), wholeSums.end()), slowSums);
          ASSERT_EQ(keptSums, wholeSums);
        }
      }
    }
  }
}

TEST(Modulator, TwoCallsGiveTheSameSignal) {
  const Bitmap bmp = noise(3);
  EXPECT_EQ(modulateFast(bmp), modulateFast(bmp));
}

TEST(Modulator, UniformPicturesShiftOnlyTheLumaCarriers) {
  // Deviation = phase advance per line (between three-line windows one line
  // apart), modulo one turn, times 37.5 Hz per turn, averaged over the
  // picture. White luma is 7.96875 * 1.25 = 9.96 Hz up. The sums are taken
  // before the 16-bit limit.
  const struct {
    const char* name;
    Bitmap bmp;
    double lumaHz;
  } cases[] = {{"black", uniform(0, 0, 0), 0.0}, {"white", uniform(255, 255, 255), 9.9609375}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Wide s = modulateWide(c.bmp);
    for (int k : {58, 59, 75, 92, 93, 10, 14, 18, 19, 22}) {
      const double expected = k >= kLumaFirstCarrier ? c.lumaHz : 0.0;
      double total = 0;
      for (int t = 1; t < 45; ++t) total += wrap(phaseOf(s, k, t + 1, 3) - phaseOf(s, k, t, 3));
      EXPECT_NEAR(total / 44 / (2 * kPi) * 37.5, expected, 0.005) << "carrier " << k;
    }
  }
}

TEST(Modulator, OnePixelMovesThreeCarriersInOneLine) {
  // A green pixel at row pair 50, column pair 10 (x 76, y 28) on black. Each
  // carrier's phase in B minus that in A, measured over every full line but
  // line 10, must stay constant except for a jump at line 10 of carriers 88
  // (luma), 18 (red difference) and 22 (blue difference), and be zero for the
  // carriers made before 88. All carriers rest outside line 10, so the bins
  // do not leak into each other. The sums are taken before the 16-bit limit.
  const Bitmap a = uniform(0, 0, 0);
  const Bitmap b = makeBitmap([](int x, int y) { return x == 76 && y == 28 ? Rgb{0, 255, 0} : Rgb{0, 0, 0}; });
  const Wide sa = modulateWide(a), sb = modulateWide(b);
  const double green = 255.0 / 128;  // block sum of the one pixel
  auto turnOf = [](double v) { return 2 * kPi * v / 30; };
  for (int k = 10; k <= 93; ++k) {
    if (k > 22 && k < 58) continue;
    SCOPED_TRACE("carrier " + std::to_string(k));
    double jump = 0;
    if (k == 88) jump = turnOf(0.6 * green);         // 0.25 rad
    if (k == 18) jump = turnOf(-0.515 * green / 4);  // -0.054 rad
    if (k == 22) jump = turnOf(-0.289 * green / 9);  // -0.013 rad
    const double before = wrap(phaseOf(sb, k, 5) - phaseOf(sa, k, 5));
    if (k < 88 && k >= 58) {
      EXPECT_NEAR(before, 0, 1e-3);
    }
    for (int t = 1; t <= 47; ++t) {
      if (t == 10) continue;
      const double d = wrap(phaseOf(sb, k, t) - phaseOf(sa, k, t) - before);
      // The single-precision phase wanders by a few 1e-4 rad over a picture.
      EXPECT_NEAR(d, t < 10 ? 0 : jump, 1e-3) << "line " << t;
    }
  }
}

TEST(Modulator, UnsentPixelsHaveNoEffect) {
  const Bitmap base = noise(11);
  std::mt19937 gen(12);
  Bitmap changed = base;
  for (int y = 0; y < kSourceHeight; ++y) {
    for (int x = 0; x < kSourceWidth; ++x) {
      if (x >= 2 && y >= kFirstSentRow && y <= kLastSentRow) continue;
      for (int ch = 0; ch < 3; ++ch) {
        changed[(kSourceHeight - 1 - y) * kCaptureRowBytes + 3 * x + ch] = static_cast<std::uint8_t>(gen());
      }
    }
  }
  EXPECT_EQ(modulateFast(base), modulateFast(changed));
}

TEST(Modulator, HalfLinesAtTheEndsCarryRestTonesWhateverThePicture) {
  // The mirror image (within the sent columns 2..95) sends the same lines in
  // the opposite order, so every carrier ends where it did before and starts
  // the same. Lines 0 and 48 then agree but for rounding; line 1 does not.
  const Bitmap p = noise(21);
  Bitmap q = p;
  for (int row = 0; row < kSourceHeight; ++row) {
    for (int x = 2; x < kSourceWidth; ++x) {
      const int mirror = 97 - x;
      for (int ch = 0; ch < 3; ++ch) {
        q[row * kCaptureRowBytes + 3 * x + ch] = p[row * kCaptureRowBytes + 3 * mirror + ch];
      }
    }
  }
  const Signal sp = modulateFast(p), sq = modulateFast(q);
  int restWorst = 0, lineOneWorst = 0;
  for (int n = 0; n < kTxSamplesPerLine / 2; ++n) {
    restWorst = std::max(restWorst, std::abs(sp[n] - sq[n]));
    restWorst = std::max(restWorst, std::abs(sp[kTxSamplesPerPicture - 1 - n] - sq[kTxSamplesPerPicture - 1 - n]));
    lineOneWorst = std::max(lineOneWorst, std::abs(sp[1000 + n] - sq[1000 + n]));
  }
  EXPECT_LE(restWorst, 8);
  EXPECT_GT(lineOneWorst, 1000);
}

TEST(Modulator, PeaksClipInsteadOfWrappingAround) {
  // Uniform pictures keep the luma carriers in step, and their sum passes the
  // 16-bit range several hundred times per picture; those samples are limited
  // to -32768..32767 and keep their sign, all others are the sums themselves.
  for (const Bitmap& bmp : {uniform(0, 0, 0), uniform(255, 255, 255)}) {
    const Signal s = modulateFast(bmp);
    const Wide w = modulateWide(bmp);
    int beyond = 0;
    for (int n = 0; n < kTxSamplesPerPicture; ++n) {
      beyond += w[n] > 32767 || w[n] < -32768;
      ASSERT_EQ(s[n], std::clamp(w[n], -32768, 32767)) << "sample " << n;
    }
    EXPECT_GT(beyond, 50);
  }
}

}  // namespace
}  // namespace kal
