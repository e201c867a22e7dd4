// Where the picture boundaries are found against where they were sent: the
// boundary search alone and the receiver's picture clock, on several pictures,
// clean and through noise, with and without a clock difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "receiver/sync/boundary_refine.h"
#include "receiver/sync/boundary_search.h"
#include "receiver/whole/reception_support.h"

namespace kal {
namespace {

// Boundary n (after the silent period, n = 1 the start of the first picture)
// as received: the sender's clock runs ppm fast, so the received sound is
// shorter by that factor.
double trueBoundary(long long n, double ppm) { return static_cast<double>(n * kCaptureSamples) / (1.0 + ppm * 1e-6); }

struct Errors {
  double mean = 0.0, worst = 0.0;
  int found = 0, missed = 0;
  void add(double e) {
    mean += e;
    if (std::abs(e) > std::abs(worst)) worst = e;
    ++found;
  }
  double average() const { return found ? mean / found : NAN; }
};

// The search alone, around every boundary between two pictures sent.
Errors searchErrors(const testing::Sent& sent, int pictures, double shiftHz, double ppm, int hop) {
  SampleStream stream;
  stream.append(std::span<const std::int16_t>(sent.received));
  WindowPhasors windows;
  BoundaryRefiner refiner;
  Errors e;
  for (long long n = 2; n <= pictures; ++n) {
    const double t = trueBoundary(n, ppm);
    const long long at = std::llround(t) + 37 * (n % 3 - 1);  // not centred on the truth
    const auto f = findBoundary(stream, windows, refiner, at - 1100, at + 1100, hop, shiftHz);
    if (f) {
      e.add(f->position - t);
    } else {
      ++e.missed;
    }
  }
  return e;
}

// The receiver's pictures' starts (its picture clock) from the second on.
Errors clockErrors(const testing::Sent& sent, double ppm) {
  WholeReceiverSettings options;
  options.averageStills = false;
  WholeReceiver receiver(options);
  const std::vector<WholePicture> got = testing::receive(sent.received, receiver);
  Errors e;
  for (std::size_t i = 1; i < got.size(); ++i) {
    const double at = got[i].startSeconds * kRxSampleRate;
    const long long n = std::llround(at * (1.0 + ppm * 1e-6) / kCaptureSamples);
    e.add(at - trueBoundary(n, ppm));
  }
  return e;
}

// On a clean channel the search places every boundary to within a few samples
// (within one or two without a clock difference), wherever the channel shift
// puts the carriers against the transform's bins (it once came out 4 to 17
// samples late, by how each picture spreads its signal over the rest line).
TEST(Boundary, FoundWithinSamplesOnACleanChannel) {
  struct Case {
    const char* name;
    double shiftHz, ppm;
  };
  for (const Case& c : {Case{"landscape", -70.0, 0.0}, Case{"portrait", 30.0, 0.0}, Case{"shapes", 0.0, 700.0},
                        Case{"bars", -70.0, 0.0}, Case{"bars", 18.75, -900.0}, Case{"landscape", 131.0, 500.0}}) {
    channel::ChannelSettings settings;
    settings.shiftHz = c.shiftHz;
    settings.clockPpm = c.ppm;
    const int count = 4;
    const testing::Sent sent = testing::send(std::vector<std::string>(count, c.name), settings);
    const Errors e = searchErrors(sent, count, c.shiftHz, c.ppm, 32);
    EXPECT_EQ(e.missed, 0) << c.name << " " << c.shiftHz << " Hz " << c.ppm << " ppm";
    EXPECT_LT(std::abs(e.worst), 4.0) << c.name << " " << c.shiftHz << " Hz " << c.ppm << " ppm";
  }
}

// The colour bars half a spacing off: inside the dip in the change of
// advance, a line and a half after the boundary, the change flicks above half
// way for a few samples. A search whose positions landed on it cut the dip in
// two and found nothing; wherever the positions lie, the boundary is found.
TEST(Boundary, FoundFromEveryPlaceOfTheSearchPositions) {
  for (double shift : {18.75, -18.75}) {
    channel::ChannelSettings settings;
    settings.shiftHz = shift;
    const testing::Sent sent = testing::send({"bars", "bars", "bars"}, settings);
    SampleStream stream;
    stream.append(std::span<const std::int16_t>(sent.received));
    WindowPhasors windows;
    BoundaryRefiner refiner;
    for (int hop : {16, 32}) {
      for (int offset = 0; offset < hop; ++offset) {
        // The search of a first boundary, a picture period long, that starts
        // 514 + offset after the one before.
        const long long from = kCaptureSamples + kWindowLength * 2 + 2 + offset;
        const auto f = findBoundary(stream, windows, refiner, from, from + kCaptureSamples + 2 * kWindowLength, hop, shift);
        ASSERT_TRUE(f.has_value()) << shift << " Hz, hop " << hop << ", offset " << offset;
        EXPECT_NEAR(f->position, trueBoundary(2, 0.0), 4.0) << shift << " Hz, hop " << hop << ", offset " << offset;
      }
    }
  }
}

// Where there is no notch (noise alone) or the stream does not hold the
// windows, the rough boundary stays as it is.
TEST(Boundary, RefiningKeepsTheRoughBoundaryWithoutANotch) {
  std::mt19937 random(7);
  std::normal_distribution<float> normal(0.0f, 3000.0f);
  std::vector<std::int16_t> noise(4 * kCaptureSamples);
  for (std::int16_t& s : noise) s = static_cast<std::int16_t>(normal(random));
  SampleStream noisy;
  noisy.append(std::span<const std::int16_t>(noise));
  const testing::Sent sent = testing::send({"landscape", "landscape"}, channel::ChannelSettings{});
  SampleStream picture;
  picture.append(std::span<const std::int16_t>(sent.received));
  struct Case {
    const SampleStream& stream;
    double rough;
  };
  for (const Case& c : {Case{noisy, 2.0 * kCaptureSamples + 0.3}, Case{noisy, 3.0 * kCaptureSamples - 7.6},
                        Case{picture, 100.0},
                        Case{picture, static_cast<double>(picture.end()) - 100.0}}) {
    EXPECT_EQ(BoundaryRefiner().refine(c.stream, c.rough, -20.0), c.rough) << c.rough;
  }
}

struct Condition {
  double snrDb;  // 0: clean
  double ppm;
};

TEST(Boundary, DISABLED_Errors) {
  const std::vector<std::string> names = {"landscape", "portrait", "shapes", "bars", "grey"};
  const std::vector<Condition> conditions = {{0, 0}, {30, 0}, {20, 0}, {10, 0}, {0, 700}, {30, -900}, {10, 500}};
  std::printf("picture    SNR   ppm | search hop 16: mean worst miss | hop 32: mean worst miss | clock: mean worst\n");
  for (const std::string& name : names) {
    for (const Condition& c : conditions) {
      channel::ChannelSettings settings;
      settings.shiftHz = -37.0;
      settings.clockPpm = c.ppm;
      if (c.snrDb > 0) settings.snrDb = c.snrDb;
      const int count = 6;
      const testing::Sent sent = testing::send(std::vector<std::string>(count, name), settings);
      const double shift = settings.shiftHz;
      const Errors a = searchErrors(sent, count, shift, c.ppm, 16), b = searchErrors(sent, count, shift, c.ppm, 32);
      const Errors k = clockErrors(sent, c.ppm);
      std::printf("%-9s %4.0f %+5.0f | %+7.2f %+7.2f %d | %+7.2f %+7.2f %d | %+7.2f %+7.2f\n", name.c_str(), c.snrDb,
                  c.ppm, a.average(), a.worst, a.missed, b.average(), b.worst, b.missed, k.average(), k.worst);
    }
  }
}

}  // namespace
}  // namespace kal
