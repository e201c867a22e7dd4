// Whole pictures received automatically: test pictures (not the test card)
// through the modulator and the simulated channel, at shifts the manual
// controls cannot reach, across carrier spacings, with clock differences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "quality/picture_compare.h"
#include "receiver/whole/reception_support.h"

namespace kal {
namespace {

using testing::barError;
using testing::receive;
using testing::send;
using testing::Sent;

// Which sent picture a received one is: its start against the first picture's.
int sentIndex(const WholePicture& p, double clockPpm) {
  return static_cast<int>(std::lround(p.startSeconds * (1.0 + clockPpm * 1e-6) / 1.28)) - 1;
}

double lumaCorrelation(const Sent& sent, const WholePicture& p, double clockPpm) {
  const int i = sentIndex(p, clockPpm);
  if (i < 0 || i >= static_cast<int>(sent.pictures.size())) return -1.0;
  return quality::lumaCorrelation(sent.pictures[i], p.rgb);
}

struct Case {
  double shiftHz;
  double clockPpm;
  double snrDb;
  double minCorrelation;  // mean over the pictures from the second on
  channel::Fading fading = channel::Fading::None;
};

class Reception : public ::testing::TestWithParam<Case> {};

TEST_P(Reception, LocksAndDecodesWholePictures) {
  const Case c = GetParam();
  channel::ChannelSettings settings;
  settings.shiftHz = c.shiftHz;
  settings.clockPpm = c.clockPpm;
  settings.snrDb = c.snrDb;
  settings.fading = c.fading;
  const std::vector<std::string> names = {"landscape", "portrait", "shapes",    "landscape",
                                          "portrait",  "shapes",   "landscape", "portrait"};
  const Sent sent = send(names, settings);
  WholeReceiver receiver;
  const std::vector<WholePicture> got = receive(sent.received, receiver);
  ASSERT_EQ(got.size(), names.size());
  double sum = 0.0;
  for (std::size_t i = 1; i < got.size(); ++i) sum += lumaCorrelation(sent, got[i], c.clockPpm);
  std::printf("%+.2f Hz, %+.0f ppm, %.0f dB, fading %s: luma correlation %.3f\n", c.shiftHz, c.clockPpm, c.snrDb,
              channel::fadingName(c.fading), sum / (got.size() - 1));
  EXPECT_GE(sum / (got.size() - 1), c.minCorrelation);
  // Locked on the right comb position by the third picture (far closer than
  // the 37.5 Hz to the next one), then closer still.
  EXPECT_EQ(receiver.tracker().state(), LockState::Locked);
  EXPECT_NEAR(got[2].shiftHz, c.shiftHz, c.snrDb >= 10 ? 3.0 : 4.0);
  EXPECT_NEAR(receiver.shiftHz(), c.shiftHz, c.snrDb >= 10 && c.fading == channel::Fading::None ? 1.0 : 2.5);
  EXPECT_NEAR(receiver.ppm(), c.clockPpm, 400.0);
}

INSTANTIATE_TEST_SUITE_P(ShiftsAndClocks, Reception,
                         ::testing::Values(Case{0.0, 0.0, 30.0, 0.95},         // as sent
                                           Case{60.0, 500.0, 30.0, 0.95},      // far beyond the manual controls
                                           Case{-150.0, 1000.0, 30.0, 0.95},   // the lowest shift, clock fast
                                           Case{131.25, -1000.0, 30.0, 0.95},  // three and a half spacings, clock slow
                                           Case{-40.0, 0.0, 10.0, 0.75},       // one spacing and a bit
                                           Case{18.75, -700.0, 6.0, 0.55},     // half a spacing
                                           Case{-95.0, 900.0, 6.0, 0.55},
                                           Case{75.0, 300.0, 20.0, 0.78, channel::Fading::Moderate}));

// Locked within three pictures of the signal's start, at the lowest SNR
// reception is made for, anywhere in +-150 Hz: the samples arrive as live, up
// to the end of the third picture and no further.
TEST(Reception, LocksWithinThreePictures) {
  for (double shift : {-150.0, -40.0, 18.75, 97.0, 150.0}) {
    channel::ChannelSettings settings;
    settings.shiftHz = shift;
    settings.snrDb = 6.0;
    settings.clockPpm = 500.0;
    const Sent sent = send({"portrait", "shapes", "landscape", "portrait"}, settings);
    const std::size_t end = 4 * static_cast<std::size_t>(kCaptureSamples);  // the silent period and three pictures
    ASSERT_GT(sent.received.size(), end);
    WholeReceiver receiver;
    std::vector<WholePicture> got;
    for (std::size_t at = 0; at < end; at += 960) {
      receiver.push(std::span<const std::int16_t>(sent.received.data() + at, std::min<std::size_t>(960, end - at)), got);
    }
    EXPECT_EQ(receiver.tracker().state(), LockState::Locked) << "shift " << shift;
    EXPECT_NEAR(receiver.shiftHz(), shift, 4.0) << "shift " << shift;
  }
}

TEST(Reception, PictureStartsAtTheBoundary) {
  channel::ChannelSettings settings;
  settings.shiftHz = 25.0;
  settings.snrDb = 30.0;
  const Sent sent = send({"landscape", "shapes", "portrait", "landscape"}, settings);
  WholeReceiver receiver;
  const std::vector<WholePicture> got = receive(sent.received, receiver);
  ASSERT_GE(got.size(), 2u);
  for (const WholePicture& p : got) {
    // Picture i starts after the silent period and i periods; at 30 dB the
    // notch in the empty bins places it to a few samples.
    const double expected = (sentIndex(p, 0.0) + 1) * static_cast<double>(kCaptureSamples);
    EXPECT_NEAR(p.startSeconds * kRxSampleRate, expected, 4.0) << "picture " << p.number;
  }
}

// Colour is sensitive to the timing and the shift: with both exact every bar
// is within 4 of its colour (receiver_colour_bars_test); the boundary 13
// samples late (as the rough search alone puts it) left the bar beside the
// rest line 31 off in blue and the rest line's reading of the shift 0.3 Hz
// off (a hertz is 0.8 of a value, and 0.3 of U is 20 in blue).
TEST(Reception, ColourBarsComeOutAsSent) {
  channel::ChannelSettings settings;  // a clean channel, but shifted
  settings.shiftHz = -70.0;
  const Sent sent = send({"bars", "bars", "bars", "bars"}, settings);
  WholeReceiverSettings options;
  options.averageStills = false;
  WholeReceiver receiver(options);
  const std::vector<WholePicture> got = receive(sent.received, receiver);
  ASSERT_GE(got.size(), 2u);
  const WholePicture& p = got.back();
  for (const quality::ColourBar& bar : quality::colourBars()) {
    const quality::ColourError e = barError(sent.pictures[0], p.rgb, bar);
    EXPECT_LT(e.largest(), 20.0) << "bar at column " << bar.area.x << ": " << e.red << " " << e.green << " " << e.blue;
  }
}

// The colour bars half a carrier spacing off (and three halves), recorded from
// the first picture's first sample: the receiver's searches for a first
// boundary then always start in the same place against the pictures, and once
// every one of them missed it (the receiver stayed locking, with no picture).
// Every picture comes out, the first one too: the receiver takes silence to
// stand before the first sample.
TEST(Reception, ColourBarsAtHalfASpacingFromTheFirstSample) {
  for (double shift : {18.75, -18.75, 56.25, 18.7}) {
    channel::ChannelSettings settings;  // clean
    settings.shiftHz = shift;
    const int count = 6;
    const Sent sent = send(std::vector<std::string>(count, "bars"), settings);
    // Without the silent period before the pictures.
    const std::vector<std::int16_t> samples(sent.received.begin() + kCaptureSamples, sent.received.end());
    WholeReceiver receiver;
    const std::vector<WholePicture> got = receive(samples, receiver);
    EXPECT_EQ(got.size(), static_cast<std::size_t>(count)) << "shift " << shift;
    EXPECT_EQ(receiver.tracker().state(), LockState::Locked) << "shift " << shift;
    EXPECT_NEAR(receiver.shiftHz(), shift, 1.0) << "shift " << shift;
    if (got.empty()) continue;
    EXPECT_GE(quality::lumaCorrelation(sent.pictures[0], got.back().rgb), 0.95) << "shift " << shift;
  }
}

TEST(Reception, RepeatedStillPicturesAreAveragedUntilThePictureChanges) {
  channel::ChannelSettings settings;
  settings.shiftHz = 45.0;
  settings.snrDb = 6.0;
  std::vector<std::string> names(8, "portrait");
  names.insert(names.end(), {"shapes", "shapes"});
  const Sent sent = send(names, settings);
  WholeReceiver receiver;
  const std::vector<WholePicture> got = receive(sent.received, receiver);
  ASSERT_GE(got.size(), 8u);
  const WholePicture& sixth = got[5];
  EXPECT_EQ(sixth.copies, 6);
  EXPECT_GE(lumaCorrelation(sent, sixth, 0.0), 0.80);
  // The first "shapes" starts afresh.
  const WholePicture& changed = got[8];
  EXPECT_EQ(sentIndex(changed, 0.0), 8);
  EXPECT_EQ(changed.copies, 1);
}

TEST(Reception, SilenceGivesNoPicture) {
  std::vector<std::int16_t> silence(10 * kCaptureSamples, 0);
  WholeReceiver receiver;
  EXPECT_TRUE(receive(silence, receiver).empty());
  EXPECT_EQ(receiver.tracker().state(), LockState::Searching);
}

}  // namespace
}  // namespace kal
