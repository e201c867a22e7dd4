// The shift track on made-up rest readings of a known scatter and gain, and
// combs offset by the pictures' content: on a steady channel it averages every
// reading since the comb, on a drifting one it follows without lag, it says
// how far off it is, passes over an outlier and starts afresh on a new comb.
#include "receiver/tuning/shift_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kal {
namespace {

constexpr double kPicture = 1.28;  // seconds between readings
constexpr double kGain = 0.62;     // share of a missed shift the readings show
constexpr double kComb = 1.0;      // the comb's error, Hz
// Rest readings at 10 dB (Hz of reading, 1 sigma; some 2.4 Hz of shift).
constexpr double kTenDecibels = 1.5;

struct TrackEnd {
  double error = 0.0;     // track minus truth at the last reading
  double reported = 0.0;  // the track's own standard error there
  double drifting = 0.0;
};

// The combs of the pictures: the shift plus what the content does to them, an
// offset the same on every picture and a scatter from one to the next.
struct Combs {
  bool taken = false;
  double offset = 0.0, scatter = 0.0;  // Hz
};

// `readings` pictures of a channel at `shift` + `drift` t, read with `noise`
// (Hz of reading, 1 sigma), the comb `combOff` Hz off.
TrackEnd follow(double shift, double drift, double noise, int readings, double combOff, std::mt19937& random,
                const Combs& combs = {}) {
  std::normal_distribution<double> gauss(0.0, 1.0);
  ShiftTracker tracker;
  tracker.start(shift + combOff, 0.0);
  double t = 0.0;
  for (int i = 0; i < readings; ++i) {
    t += kPicture;
    const double removed = tracker.shift(t);
    const double truth = shift + drift * t;
    tracker.measured(removed, kGain * (truth - removed) + noise * gauss(random), noise, kGain, t);
    if (combs.taken) tracker.combMeasured(truth + combs.offset + combs.scatter * gauss(random), t);
  }
  return {tracker.shift(t) - (shift + drift * t), tracker.error(), tracker.drifting()};
}

TEST(ShiftTracker, SteadyChannelAveragesEveryReading) {
  // The RMS error over many runs against that of the mean of the readings and
  // the comb, each weighed by its error (the best there is on a channel known
  // to be steady; the track pays a little for not knowing it).
  struct Case {
    double noise;
    int readings;
  };
  for (const Case& c : {Case{1.7, 6}, Case{1.7, 12}, Case{1.7, 30}, Case{0.5, 12}}) {
    std::mt19937 random(7);
    std::normal_distribution<double> comb(0.0, kComb);
    double squares = 0.0, reported = 0.0;
    constexpr int kRuns = 400;
    for (int run = 0; run < kRuns; ++run) {
      const TrackEnd r = follow(37.0, 0.0, c.noise, c.readings, comb(random), random);
      squares += r.error * r.error;
      reported += r.reported * r.reported;
    }
    const double perReading = c.noise / kGain;
    const double best = 1.0 / std::sqrt(1.0 / (kComb * kComb) + c.readings / (perReading * perReading));
    const double rms = std::sqrt(squares / kRuns);
    EXPECT_LT(rms, 1.15 * best) << c.noise << " Hz, " << c.readings << " readings";
    // The error it reports is the true one, or a little more while a drift
    // is not yet ruled out.
    EXPECT_GT(std::sqrt(reported / kRuns), 0.9 * rms) << c.noise << " Hz, " << c.readings << " readings";
    EXPECT_LT(std::sqrt(reported / kRuns), 1.3 * rms) << c.noise << " Hz, " << c.readings << " readings";
  }
}

TEST(ShiftTracker, FollowsADriftWithoutLag) {
  std::mt19937 random(3);
  for (double drift : {0.2, -0.2, 0.1}) {
    double squares = 0.0, drifting = 0.0;
    constexpr int kRuns = 100;
    for (int run = 0; run < kRuns; ++run) {
      const TrackEnd r = follow(-80.0, drift, 0.3, 20, 1.0, random);
      squares += r.error * r.error;
      drifting += r.drifting;
    }
    // A steady track would end half the drift over the readings behind (2.6 Hz
    // at 0.2 Hz/s).
    EXPECT_LT(std::sqrt(squares / kRuns), 0.3) << drift << " Hz/s";
    EXPECT_GT(drifting / kRuns, 0.9) << drift << " Hz/s";
  }
  // A steady channel is not taken for a drifting one.
  double drifting = 0.0;
  for (int run = 0; run < 100; ++run) drifting += follow(-80.0, 0.0, 0.3, 20, 1.0, random).drifting;
  EXPECT_LT(drifting / 100, 0.2);
}

// At 10 dB a rest reading tells a drift of 0.2 Hz/s from noise only after
// some 20 pictures (without the combs the track ends 1.3 Hz behind after 12);
// the combs show it within a few, an offset of theirs notwithstanding.
TEST(ShiftTracker, CombsShowADriftTheRestReadingsCannot) {
  struct Case {
    double drift;    // Hz/s
    int readings;
    double lag;      // largest mean error, Hz
    double scatter;  // largest RMS error, Hz
  };
  for (const Case& c : {Case{0.2, 12, 0.15, 0.6}, Case{-0.2, 12, 0.15, 0.6}, Case{0.1, 12, 0.3, 0.7},
                        Case{0.2, 6, 0.45, 0.8}}) {
    std::mt19937 random(11);
    std::normal_distribution<double> gauss(0.0, 1.0);
    double sum = 0.0, squares = 0.0;
    constexpr int kRuns = 400;
    for (int run = 0; run < kRuns; ++run) {
      // The first comb carries the offset the later ones do.
      const Combs combs{true, 0.4 * gauss(random), 0.4};
      const double combOff = combs.offset + combs.scatter * gauss(random);
      const double e = follow(20.0, c.drift, kTenDecibels, c.readings, combOff, random, combs).error;
      sum += e;
      squares += e * e;
    }
    EXPECT_LT(std::abs(sum / kRuns), c.lag) << c.drift << " Hz/s, " << c.readings << " readings";
    EXPECT_LT(std::sqrt(squares / kRuns), c.scatter) << c.drift << " Hz/s, " << c.readings << " readings";
  }
}

// A steady channel: the combs take nothing from the average of the rest
// readings, even where they all lie 3 Hz off (a plain picture, again and
// again): the rest readings place the shift, the combs follow its moves.
TEST(ShiftTracker, CombsOffByThePictureDoNotHoldTheTrackOff) {
  struct Case {
    double offset, scatter;  // the combs', Hz
  };
  for (const Case& c : {Case{0.0, 0.4}, Case{3.0, 0.0}, Case{-3.0, 0.4}}) {
    std::mt19937 random(5), other(6);
    double with = 0.0, without = 0.0;
    constexpr int kRuns = 400;
    for (int run = 0; run < kRuns; ++run) {
      const double e = follow(-30.0, 0.0, kTenDecibels, 30, c.offset, random, Combs{true, c.offset, c.scatter}).error;
      const double alone = follow(-30.0, 0.0, kTenDecibels, 30, c.offset, other).error;
      with += e * e;
      without += alone * alone;
    }
    EXPECT_LT(std::sqrt(with / kRuns), 1.1 * std::sqrt(without / kRuns)) << c.offset << " Hz off";
  }
}

TEST(ShiftTracker, PassesOverAnOutlier) {
  ShiftTracker tracker;
  tracker.start(10.0, 0.0);
  for (int i = 1; i <= 5; ++i) tracker.measured(10.0, 0.0, 1.0, kGain, i * kPicture);
  const double before = tracker.shift(6 * kPicture);
  tracker.measured(10.0, 20.0 * kGain, 1.0, kGain, 6 * kPicture);
  EXPECT_NEAR(tracker.shift(6 * kPicture), before, 1e-9);
  EXPECT_EQ(tracker.measurements(), 5);
  // A comb one carrier spacing off.
  tracker.combMeasured(10.0 + 37.5, 7 * kPicture);
  EXPECT_NEAR(tracker.shift(7 * kPicture), before, 0.05);
}

TEST(ShiftTracker, LocksOnTheFirstReadingAndStartsAfreshOnANewComb) {
  ShiftTracker tracker;
  EXPECT_EQ(tracker.state(), LockState::Searching);
  tracker.start(10.0, 0.0);
  EXPECT_EQ(tracker.state(), LockState::Locking);
  // A noisy reading (6 dB) still locks.
  tracker.measured(10.0, 1.0, 3.0, kGain, kPicture);
  EXPECT_EQ(tracker.state(), LockState::Locked);
  for (int i = 2; i <= 8; ++i) tracker.measured(tracker.shift(i * kPicture), 0.5, 0.5, kGain, i * kPicture);
  EXPECT_GT(tracker.shift(8 * kPicture), 11.0);
  tracker.start(-50.0, 20.0);
  EXPECT_EQ(tracker.measurements(), 0);
  EXPECT_EQ(tracker.shift(20.0), -50.0);
  EXPECT_EQ(tracker.drift(), 0.0);
  EXPECT_EQ(tracker.state(), LockState::Locking);
}

}  // namespace
}  // namespace kal
