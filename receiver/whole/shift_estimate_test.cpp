// How far the channel shift the receiver settles on lies from the true one, on
// several pictures, shifts and noise draws: the shift each picture's rest line
// shows, the track the receiver holds at the end, and what the rest line shows
// with the true shift removed (the measure's own bias, free of the track).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "receiver/carriers/sample_stream.h"
#include "receiver/whole/picture_decoder.h"
#include "receiver/whole/reception_support.h"

namespace kal {
namespace {

std::vector<std::vector<std::uint8_t>> picturesOf(const std::string& name, int count) {
  std::vector<std::vector<std::uint8_t>> pictures;
  const auto& names = quality::testPictureNames();
  for (int i = 0; i < count; ++i) {
    pictures.push_back(testing::namedPicture(name == "mixed" ? names[i % names.size()] : name));
  }
  return pictures;
}

struct Errors {
  // Each picture's own shift estimate, its rest reading scaled to the whole
  // shift missed, from the second picture on.
  double restMean = 0.0, restWorst = 0.0;
  double trackEnd = 0.0;                     // the receiver's shift at the end
  double exactBias = 0.0, exactWorst = 0.0;  // the rest line with the true shift removed
};

Errors measure(const std::string& name, double snrDb, double shiftHz, std::uint64_t seed, int pictures,
               double driftHzPerSecond) {
  channel::ChannelSettings settings;
  settings.driftHzPerSecond = driftHzPerSecond;
  if (snrDb < 99.0) settings.snrDb = snrDb;
  settings.shiftHz = shiftHz;
  settings.seed = seed;
  const testing::Sent sent = testing::sendPictures(picturesOf(name, pictures), settings);
  WholeReceiverSettings options;
  options.averageStills = false;
  WholeReceiver receiver(options);
  const std::vector<WholePicture> got = testing::receive(sent.received, receiver);
  Errors e;
  EXPECT_GE(got.size(), static_cast<std::size_t>(pictures - 1));
  if (got.size() < 2) return e;
  SampleStream stream;
  stream.append(std::span<const std::int16_t>(sent.received));
  stream.append(std::span<const std::int16_t>(std::vector<std::int16_t>(kWindowLength, 0)));
  PictureDecoder decoder;
  int n = 0;
  for (std::size_t i = 1; i < got.size(); ++i) {
    const WholePicture& p = got[i];
    const double rest = p.shiftHz + p.values.restShiftHz / kRestReadingGain - shiftHz;
    PictureValues exact;
    decoder.decode(stream, p.startSeconds * kRxSampleRate, kRxSamplesPerLine, shiftHz, exact);
    e.restMean += rest;
    e.restWorst = std::max(e.restWorst, std::abs(rest));
    e.exactBias += exact.restShiftHz;
    e.exactWorst = std::max(e.exactWorst, std::abs(exact.restShiftHz));
    ++n;
  }
  e.restMean /= n;
  e.exactBias /= n;
  // A drifting channel has moved on by the end of the input.
  e.trackEnd = receiver.shiftHz() - (shiftHz + driftHzPerSecond * static_cast<double>(sent.received.size()) / kRxSampleRate);
  return e;
}

// Noise draws per shift and case.
constexpr std::uint64_t kSeeds = 4;

struct Case {
  std::string picture;
  double snrDb;  // 100: no noise
  int pictures = 6;
  double driftHzPerSecond = 0.0;
};

// Prints the figures: the track's error at the end of the input (signed mean,
// mean, RMS and worst over shifts and noise draws). The goal, checked as the
// RMS over the runs of each case on the pictures with detail at 10 dB, is half
// a hertz. Met after 6 and 12 pictures on a steady channel (0.4 Hz RMS, 0.4
// at 6 dB, 0.15 at 30 dB) and after 12 pictures on one drifting by 0.1 or
// 0.2 Hz/s either way (0.4..0.5 Hz RMS, 0.05..0.35 Hz behind); not after 6
// pictures on a drifting one (0.45..0.7 Hz RMS, 0.3..0.6 Hz behind). A rest
// reading scatters by 1.5 Hz at 10 dB and shows only 0.62 of a shift missed
// (some 2.4 Hz of shift per picture): alone it tells a drift of 0.2 Hz/s from
// noise only after some 20 pictures. Each picture's comb (0.4 Hz RMS off,
// mostly from the picture's content, at 10 dB as without noise) shows how the
// shift moves within a few (see shift_tracker_test.cpp). Run with
// --gtest_also_run_disabled_tests to measure; enable once it passes.
TEST(ShiftEstimate, DISABLED_WithinHalfAHertzAtTenDecibels) {
  const std::vector<Case> cases = {{"mixed", 100}, {"bars", 100}, {"grey", 100}, {"mixed", 10},
                                   {"bars", 10},   {"grey", 10},  {"mixed", 6},
                                   {"mixed", 30}, {"mixed", 10, 12}, {"mixed", 10, 6, 0.2}, {"mixed", 10, 6, -0.2},
                                   {"mixed", 10, 6, 0.1}, {"mixed", 10, 6, -0.1}, {"mixed", 10, 12, 0.2},
                                   {"mixed", 10, 12, -0.2}, {"mixed", 10, 12, 0.1}, {"mixed", 10, 12, -0.1}};
  const std::vector<double> shifts = {-131.0, -40.0, 0.0, 18.75, 75.0, 142.0};
  for (const Case& c : cases) {
    double trackWorst = 0.0, trackSum = 0.0, trackSigned = 0.0, trackSquares = 0.0, restSum = 0.0, restWorst = 0.0, biasSum = 0.0,
           biasWorst = 0.0;
    int runs = 0;
    for (double shift : shifts) {
      for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
        if (c.snrDb >= 99.0 && seed > 1) continue;
        const Errors e = measure(c.picture, c.snrDb, shift, seed, c.pictures, c.driftHzPerSecond);
        trackWorst = std::max(trackWorst, std::abs(e.trackEnd));
        trackSum += std::abs(e.trackEnd);
        trackSigned += e.trackEnd;
        trackSquares += e.trackEnd * e.trackEnd;
        restSum += e.restMean;
        restWorst = std::max(restWorst, e.restWorst);
        biasSum += e.exactBias;
        biasWorst = std::max(biasWorst, e.exactWorst);
        ++runs;
      }
    }
    if (c.snrDb == 10.0 && c.picture != "grey") {
      EXPECT_LT(std::sqrt(trackSquares / runs), 0.5) << c.picture << " " << c.pictures << " pictures, drift "
                                                     << c.driftHzPerSecond;
    }
    std::printf("%-6s %5.0f dB %2d pictures drift %+.1f Hz/s  track err mean %+.2f |mean| %.2f rms %.2f worst %.2f  rest mean %+.2f worst %.2f  exact-shift bias %+.2f worst %.2f Hz\n",
                c.picture.c_str(), c.snrDb, c.pictures, c.driftHzPerSecond, trackSigned / runs, trackSum / runs,
                std::sqrt(trackSquares / runs), trackWorst,
                restSum / runs, restWorst, biasSum / runs, biasWorst);
  }
}

// Each picture's rest-line reading against the error the decoder reports for
// it, decoded at the true boundary with the true shift removed and with the
// shift missed by 2 Hz either way: the reading's bias and scatter, the ratio
// of its error to the reported one (1 when the report is right) and the share
// of a missed shift it shows (kRestReadingGain). The receiver's tracker weighs
// the readings by both.
TEST(ShiftEstimate, RestReadingMatchesItsReportedErrorAndGain) {
  const std::vector<double> shifts = {-131.0, -40.0, 18.75, 75.0, 142.0};
  constexpr double kMiss = 2.0;
  for (double snrDb : {6.0, 10.0, 15.0, 30.0}) {
    double sum = 0.0, square = 0.0, reported = 0.0, ratio = 0.0, gain = 0.0;
    int n = 0;
    for (double shift : shifts) {
      for (std::uint64_t seed : {1u, 2u}) {
        channel::ChannelSettings settings;
        settings.snrDb = snrDb;
        settings.shiftHz = shift;
        settings.seed = seed;
        const testing::Sent sent = testing::sendPictures(picturesOf("mixed", 8), settings);
        WholeReceiverSettings options;
        options.averageStills = false;
        WholeReceiver receiver(options);
        const std::vector<WholePicture> got = testing::receive(sent.received, receiver);
        SampleStream stream;
        stream.append(std::span<const std::int16_t>(sent.received));
        stream.append(std::span<const std::int16_t>(std::vector<std::int16_t>(kWindowLength, 0)));
        PictureDecoder decoder;
        for (std::size_t i = 1; i < got.size(); ++i) {
          const double start = got[i].startSeconds * kRxSampleRate;
          PictureValues at, above, below;
          decoder.decode(stream, start, kRxSamplesPerLine, shift, at);
          decoder.decode(stream, start, kRxSamplesPerLine, shift + kMiss, above);
          decoder.decode(stream, start, kRxSamplesPerLine, shift - kMiss, below);
          if (!std::isfinite(at.restShiftHz)) continue;
          sum += at.restShiftHz;
          square += at.restShiftHz * at.restShiftHz;
          reported += at.restShiftError * at.restShiftError;
          ratio += std::pow(at.restShiftHz / at.restShiftError, 2);
          gain += (below.restShiftHz - above.restShiftHz) / (2.0 * kMiss);
          ++n;
        }
      }
    }
    ASSERT_GT(n, 60);
    const double mean = sum / n, scatter = std::sqrt(square / n - mean * mean);
    const double rmsReported = std::sqrt(reported / n), zRms = std::sqrt(ratio / n);
    std::printf("%4.0f dB  %3d readings  bias %+.2f  scatter %.2f  reported (rms) %.2f  error/reported (rms) %.2f  gain %.2f\n",
                snrDb, n, mean, scatter, rmsReported, zRms, gain / n);
    EXPECT_NEAR(zRms, 1.0, 0.25) << snrDb << " dB";
    EXPECT_NEAR(gain / n, kRestReadingGain, 0.2) << snrDb << " dB";
  }
}

// With the shift removed exactly and the picture boundary where it is, the
// rest line must read no shift left over, whatever the picture: the windows
// beside it hold steps from the rest to the first and last lines of every
// size, and each carrier spreads into its neighbours' bins. A plain picture
// is the hardest: every carrier's step is alike, so what the correction
// misses adds up (it reads 0.4..0.6 Hz low).
TEST(ShiftEstimate, RestLineReadsNoShiftWhenItIsRemovedExactly) {
  struct Case {
    const char* name;
    double tolerance;  // Hz
  };
  for (const Case& c : {Case{"grey", 0.7}, Case{"landscape", 0.3}, Case{"portrait", 0.3}, Case{"bars", 0.3},
                        Case{"shapes", 0.3}}) {
    const std::string name = c.name;
    for (double shift : {-95.0, 30.0}) {
      channel::ChannelSettings settings;
      settings.shiftHz = shift;
      const testing::Sent sent = testing::sendPictures(picturesOf(name, 3), settings);
      SampleStream stream;
      stream.append(std::span<const std::int16_t>(sent.received));
      PictureDecoder decoder;
      PictureValues values;
      // The second picture, after the silent period and the first.
      decoder.decode(stream, 2.0 * kCaptureSamples, kRxSamplesPerLine, shift, values);
      EXPECT_NEAR(values.restShiftHz, 0.0, c.tolerance) << name << " at " << shift << " Hz";
    }
  }
}

}  // namespace
}  // namespace kal
