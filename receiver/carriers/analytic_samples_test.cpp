#include "receiver/carriers/analytic_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "receiver/carriers/carrier_index.h"
#include "receiver/carriers/window_phasors.h"

namespace kal {
namespace {

// A tone made analytic: what is left at its mirror frequency (the negative
// one) against what it holds at its own, across the band the carriers can
// reach with any shift, and with a phase of its own.
TEST(AnalyticSamples, KeepsOnlyThePositiveFrequency) {
  for (double hz : {210.0, 375.0, 1234.5, 3490.0, 4590.0}) {
    SampleStream stream;
    std::vector<float> x(4096);
    for (std::size_t n = 0; n < x.size(); ++n) x[n] = static_cast<float>(1000.0 * std::cos(2 * std::numbers::pi * hz * n / kRxSampleRate + 0.7));
    stream.append(std::span<const float>(x));
    AnalyticSamples a;
    a.fill(stream, 1000, 3000);
    std::complex<double> own, mirror;
    for (long long n = 1000; n < 3000; ++n) {
      const double w = 2 * std::numbers::pi * hz * n / kRxSampleRate;
      own += std::complex<double>(*a.at(n)) * std::polar(1.0, -w);
      mirror += std::complex<double>(*a.at(n)) * std::polar(1.0, w);
    }
    own /= 2000.0;
    mirror /= 2000.0;
    EXPECT_NEAR(std::abs(own), 1000.0, 10.0) << hz << " Hz";
    EXPECT_NEAR(std::arg(own), 0.7, 0.01) << hz << " Hz";
    EXPECT_LT(std::abs(mirror), 1000.0 * std::pow(10.0, -45.0 / 20.0)) << hz << " Hz";
  }
}

// Samples the stream does not hold are silence; the span keeps its length.
TEST(AnalyticSamples, BeyondTheStreamIsSilence) {
  SampleStream stream;
  stream.restartAt(100);
  stream.append(std::span<const float>(std::vector<float>(50, 1.0f)));
  AnalyticSamples a;
  a.fill(stream, 80, 170);
  EXPECT_EQ(a.begin(), 80);
  EXPECT_EQ(a.end(), 170);
  EXPECT_EQ(a.at(90)->real(), 0.0f);
  EXPECT_EQ(a.at(120)->real(), 1.0f);
  EXPECT_EQ(a.at(160)->real(), 0.0f);
}

// A carrier measured from the analytic signal reads exactly what the tone alone
// gives, wherever the mixer puts its mirror image.
TEST(AnalyticSamples, WindowsReadNoMirrorImage) {
  for (double mixer : {0.0, -10.0, -67.5, 17.0}) {
    const int k = 12;
    const double hz = k * kCarrierSpacingHz + mixer + 3.0;
    std::vector<float> x(2048);
    for (std::size_t n = 0; n < x.size(); ++n) x[n] = static_cast<float>(1000.0 * std::cos(2 * std::numbers::pi * hz * n / kRxSampleRate));
    SampleStream stream;
    stream.append(std::span<const float>(x));
    AnalyticSamples a;
    a.fill(stream, 0, 2048);
    WindowPhasors windows;
    CarrierPhasors fromAnalytic;
    windows.measure(a, 700.25, mixer, mixer, fromAnalytic);
    // The tone alone, exactly: its phase at the window's start and its
    // spread over the bin (3 Hz above the bin's centre).
    const double d = 3.0 / kCarrierSpacingHz;
    const std::complex<double> spread = (std::polar(1.0, 2 * std::numbers::pi * d) - 1.0) /
                                        (std::polar(1.0, 2 * std::numbers::pi * d / kWindowLength) - 1.0);
    const std::complex<double> want = 1000.0 * std::polar(1.0, 2 * std::numbers::pi * (hz - mixer) * 700.25 / kRxSampleRate) * spread;
    const int c = indexOfCarrier(k);
    EXPECT_LT(std::abs(std::complex<double>(fromAnalytic.z[c]) - want), 2e-3 * std::abs(want)) << mixer;
  }
}

}  // namespace
}  // namespace kal
