#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "platform/sound_file/decimator_by_five.h"
#include "platform/sound_file/resampler.h"

namespace kal {
namespace {

std::vector<std::int16_t> tone(std::size_t n, double rate, double hz, double amplitude) {
  std::vector<std::int16_t> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    s[i] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate + 0.3)));
  }
  return s;
}

std::vector<std::int16_t> decimate(const std::vector<std::int16_t>& in) {
  DecimatorByFive d;
  std::vector<std::int16_t> out;
  d.process(in, out);
  d.finish(out);
  return out;
}

// The filter's own response, from its taps: flat where the picture's carriers
// are, far down where the aliases of the new rate begin.
TEST(DecimatorByFive, FilterIsFlatInThePassBandAndRejectsAliases) {
  const auto h = DecimatorByFive::taps();
  double worstPassDb = 0, worstStopDb = -1000;
  for (double hz = 0; hz <= 24000; hz += 5) {
    std::complex<double> sum = 0;
    for (std::size_t k = 0; k < h.size(); ++k)
      sum += double(h[k]) * std::polar(1.0, -2 * std::numbers::pi * hz * k / 48000);
    const double db = 20 * std::log10(std::abs(sum));
    if (hz <= DecimatorByFive::kPassBandHz) worstPassDb = std::max(worstPassDb, std::abs(db));
    if (hz >= DecimatorByFive::kStopBandHz) worstStopDb = std::max(worstStopDb, db);
  }
  EXPECT_LT(worstPassDb, 0.002);
  EXPECT_LT(worstStopDb, -90.0);
}

// End to end, rounding included: a tone in the pass band comes out as the same
// tone at 9600 samples/s, in time with the input; a full-scale tone whose
// alias would land anywhere in the new band leaves at most one unit.
TEST(DecimatorByFive, PassesTheCarriersInTimeAndStopsAliases) {
  constexpr std::size_t kIn = 48000;
  for (const double hz : {40.0, 375.0, 1234.5, 2600.0, 3487.5, 3600.0}) {
    SCOPED_TRACE(hz);
    const auto out = decimate(tone(kIn, 48000, hz, 20000));
    const auto ideal = tone(kIn / 5, 9600, hz, 20000);
    ASSERT_EQ(out.size(), ideal.size());
    int worst = 0;
    for (std::size_t i = 40; i + 40 < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - ideal[i]));
    EXPECT_LE(worst, 4);
  }
  for (const double hz : {4800.0, 5000.0, 6000.0, 7000.0, 9700.0, 13000.0, 19100.0, 23990.0}) {
    SCOPED_TRACE(hz);
    const auto out = decimate(tone(kIn, 48000, hz, 32000));
    int worst = 0;
    for (std::size_t i = 40; i + 40 < out.size(); ++i) worst = std::max(worst, std::abs(int(out[i])));
    EXPECT_LE(worst, 1);
  }
}

// Output m belongs to input 5 m: n inputs give round(n / 5) outputs, and the
// same ones however the input is cut into pieces.
TEST(DecimatorByFive, SameOutputWhateverTheChunks) {
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> dist(-32768, 32767);
  for (const std::size_t n : {0u, 1u, 2u, 3u, 7u, 199u, 201u, 20003u}) {
    SCOPED_TRACE(n);
    std::vector<std::int16_t> in(n);
    for (auto& v : in) v = static_cast<std::int16_t>(dist(gen));
    const auto whole = decimate(in);
    EXPECT_EQ(whole.size(), (n + 2) / 5);
    DecimatorByFive pieces;
    std::vector<std::int16_t> out;
    for (std::size_t pos = 0, step = 1; pos < n; pos += step, step = step * 3 % 1999 + 1) {
      pieces.process(std::span(in).subspan(pos, std::min(step, n - pos)), out);
    }
    pieces.finish(out);
    EXPECT_EQ(out, whole);
  }
}

TEST(DecimatorByFive, ChosenOnlyForExactly48000To9600) {
  const struct {
    double in, out;
    bool decimator;
  } cases[] = {{48000, 9600, true},  {44100, 9600, false}, {96000, 19200, false},
               {48000, 8000, false}, {9600, 48000, false}, {48001, 9600, false}};
  for (const auto& c : cases) {
    const auto converter = makeRateConverter(c.in, c.out);
    EXPECT_EQ(dynamic_cast<DecimatorByFive*>(converter.get()) != nullptr, c.decimator) << c.in << " -> " << c.out;
  }
}

}  // namespace
}  // namespace kal
