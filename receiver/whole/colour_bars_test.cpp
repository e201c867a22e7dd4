// The colour bars as received on a clean channel: the bars' colours with the
// shift and boundary given exactly, and (disabled, run with
// --gtest_also_run_disabled_tests to measure) harnesses that print, per bar,
// how far the decoded Y, V and U lie from the sent ones and the mean red,
// green and blue errors, exactly and as the receiver tunes itself, line by
// line, with the boundary late, and through noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "quality/picture_compare.h"
#include "receiver/carriers/sample_stream.h"
#include "receiver/whole/picture_decoder.h"
#include "receiver/whole/picture_layout.h"
#include "receiver/whole/picture_refine.h"
#include "receiver/whole/reception_support.h"
#include "receiver/whole/sent_values.h"

namespace kal {
namespace {

// The carriers whole inside the bars' rows 22..53, per component.
constexpr int kBarLuma[2] = {76, 91};
constexpr int kBarRed[2] = {15, 18};
constexpr int kBarBlue[2] = {21, 22};

struct BarLines {
  int first, last;  // lines 1..47
};
BarLines barLines(const quality::ColourBar& bar) {
  return {(kSourceWidth + 1 - (bar.area.x + bar.area.width - 1)) / 2, (kSourceWidth - bar.area.x) / 2};
}

// Mean of decoded less sent over the bar's lines and the component's carriers.
double meanOff(const PictureValues& got, const PictureValues& sent, const int (&carriers)[2], BarLines lines) {
  double sum = 0.0;
  int n = 0;
  for (int k = carriers[0]; k <= carriers[1]; ++k) {
    const int c = indexOfCarrier(k);
    for (int t = lines.first; t <= lines.last; ++t, ++n) sum += got.value[c][t - 1] - sent.value[c][t - 1];
  }
  return sum / n;
}

// The second picture (after the silent period and the first) decoded with the
// shift and the boundary given exactly, the boundary moved by `offset` samples.
PictureValues decodeExactly(const testing::Sent& sent, double shift, double offset = 0.0) {
  SampleStream stream;
  stream.append(std::span<const std::int16_t>(sent.received));
  stream.append(std::span<const std::int16_t>(std::vector<std::int16_t>(kWindowLength, 0)));
  PictureDecoder decoder;
  PictureValues values;
  decoder.decode(stream, 2.0 * kCaptureSamples + offset, kRxSamplesPerLine, shift, values);
  return values;
}

void printBars(const char* title, const std::vector<std::uint8_t>& sent, const PictureValues& got) {
  const PictureValues want = testing::sentValues(sent);
  PictureValues refined = got;
  refinePicture(refined);
  RgbPicture raw{}, smooth{};
  layOutPicture(got, raw);
  layOutPicture(refined, smooth);
  std::printf("%s\n  bar lines    dY     dV     dU   | raw R G B        | refined R G B    | refined dV dU\n", title);
  for (const quality::ColourBar& bar : quality::colourBars()) {
    const BarLines lines = barLines(bar);
    const quality::ColourError a = testing::barError(sent, raw, bar), b = testing::barError(sent, smooth, bar);
    std::printf("  %2d..%2d  %+6.3f %+6.3f %+6.3f | %5.1f %5.1f %5.1f | %5.1f %5.1f %5.1f | %+6.3f %+6.3f\n", lines.first,
                lines.last, meanOff(got, want, kBarLuma, lines), meanOff(got, want, kBarRed, lines),
                meanOff(got, want, kBarBlue, lines), a.red, a.green, a.blue, b.red, b.green, b.blue,
                meanOff(refined, want, kBarRed, lines), meanOff(refined, want, kBarBlue, lines));
  }
}

double rmsOff(const PictureValues& got, const PictureValues& want, int from, int to) {
  double s = 0.0;
  int n = 0;
  for (int c = from; c <= to; ++c) {
    for (int t = 0; t < kPictureLines; ++t, ++n) s += (got.value[c][t] - want.value[c][t]) * (got.value[c][t] - want.value[c][t]);
  }
  return std::sqrt(s / n);
}

// How the values and the rest line read with the boundary a few samples late.
TEST(ColourBars, DISABLED_BoundaryLate) {
  for (double shift : {-70.0}) {
    channel::ChannelSettings settings;
    settings.shiftHz = shift;
    for (const char* name : {"bars", "landscape", "shapes"}) {
      const testing::Sent sent = testing::send({name, name, name}, settings);
      const PictureValues want = testing::sentValues(sent.pictures[0]);
      for (int d = 0; d <= 12; d += 6) {
        const PictureValues v = decodeExactly(sent, shift, d);
        std::printf("%s shift %g offset %+3d: rms Y %.3f V %.3f U %.3f rest %+.3f\n", name, shift, d,
                    rmsOff(v, want, 0, kFirstRedIndex - 1), rmsOff(v, want, kFirstRedIndex, kFirstBlueIndex - 1),
                    rmsOff(v, want, kFirstBlueIndex, kCarrierCount - 1), v.restShiftHz);
      }
    }
  }
}

// With the shift and the boundary given exactly, every bar's colours come out
// as sent, raw and refined, wherever the shift puts the carriers' mirror
// images (they once leaked into the bins) and however far apart neighbouring
// colour carriers' values lie (their spread into each other's bins once moved
// the values by up to a value or more).
TEST(ColourBars, ComeOutAsSentAtTheExactShift) {
  for (double shift : {-70.0, 0.0, 18.75, 131.0}) {
    channel::ChannelSettings settings;
    settings.shiftHz = shift;
    const testing::Sent sent = testing::send({"bars", "bars", "bars"}, settings);
    const PictureValues values = decodeExactly(sent, shift);
    PictureValues refined = values;
    refinePicture(refined);
    RgbPicture raw{}, smooth{};
    layOutPicture(values, raw);
    layOutPicture(refined, smooth);
    for (const quality::ColourBar& bar : quality::colourBars()) {
      const quality::ColourError a = testing::barError(sent.pictures[0], raw, bar), b = testing::barError(sent.pictures[0], smooth, bar);
      EXPECT_LT(a.largest(), 8.0) << shift << " Hz, bar at column " << bar.area.x << ": " << a.red << " " << a.green
                                  << " " << a.blue;
      EXPECT_LT(b.largest(), 8.0) << shift << " Hz, refined, bar at column " << bar.area.x << ": " << b.red << " "
                                  << b.green << " " << b.blue;
    }
  }
}

TEST(ColourBars, DISABLED_Exact) {
  for (double shift : {-2.5, 0.0, -70.0}) {
    channel::ChannelSettings settings;
    settings.shiftHz = shift;
    const testing::Sent sent = testing::send({"bars", "bars", "bars"}, settings);
    const PictureValues exact = decodeExactly(sent, settings.shiftHz);
    std::printf("shift %g: ", shift);
    printBars("exact shift and boundary", sent.pictures[0], exact);
  }
}

// Line by line, sent and decoded, of a few carriers across the bars.
TEST(ColourBars, DISABLED_Lines) {
  channel::ChannelSettings settings;
  settings.shiftHz = -70.0;
  const testing::Sent sent = testing::send({"bars", "bars", "bars"}, settings);
  const PictureValues v = decodeExactly(sent, settings.shiftHz);
  const PictureValues want = testing::sentValues(sent.pictures[0]);
  for (int k : {85, 86, 16, 17, 18, 19, 21, 22}) {
    const int c = indexOfCarrier(k);
    std::printf("carrier %d\n", k);
    for (int t = 1; t <= kPictureLines; ++t) std::printf("%6.2f", want.value[c][t - 1]);
    std::printf("\n");
    for (int t = 1; t <= kPictureLines; ++t) std::printf("%+6.2f", v.value[c][t - 1] - want.value[c][t - 1]);
    std::printf("\n");
  }
}

// Where the receiver puts the boundaries and the shift, on each test picture.
TEST(ColourBars, DISABLED_Boundaries) {
  for (const char* name : {"bars", "landscape", "portrait", "shapes"}) {
    for (double shift : {-70.0, 0.0, 30.0}) {
      channel::ChannelSettings settings;
      settings.shiftHz = shift;
      const testing::Sent sent = testing::send({name, name, name, name, name}, settings);
      WholeReceiverSettings options;
      options.averageStills = false;
      WholeReceiver receiver(options);
      const std::vector<WholePicture> got = testing::receive(sent.received, receiver);
      std::printf("%-9s %+5.0f Hz:", name, shift);
      for (const WholePicture& q : got) {
        const double at = q.startSeconds * kRxSampleRate;
        std::printf("  %+6.2f %+6.3f Hz", at - std::round(at / kCaptureSamples) * kCaptureSamples, q.shiftHz - shift);
      }
      std::printf("\n");
    }
  }
}

// Mean colour error of whole pictures through noise.
TEST(ColourBars, DISABLED_Noise) {
  for (double snr : {30.0, 10.0, 6.0}) {
    channel::ChannelSettings settings;
    settings.shiftHz = 40.0;
    settings.snrDb = snr;
    const std::vector<std::string> names = {"landscape", "portrait", "shapes", "bars", "landscape", "portrait", "shapes", "bars"};
    const testing::Sent sent = testing::send(names, settings);
    WholeReceiver receiver;
    const std::vector<WholePicture> got = testing::receive(sent.received, receiver);
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (const WholePicture& p : got) {
      const int i = static_cast<int>(std::lround(p.startSeconds / 1.28)) - 1;
      if (i < 1 || i >= static_cast<int>(names.size())) continue;
      const quality::Comparison c = quality::comparePictures(sent.pictures[i], p.rgb);
      r += c.meanError.red;
      g += c.meanError.green;
      b += c.meanError.blue;
      ++n;
    }
    std::printf("%2.0f dB: %d pictures, mean error R %.1f G %.1f B %.1f\n", snr, n, r / n, g / n, b / n);
  }
}

TEST(ColourBars, DISABLED_Measure) {
  channel::ChannelSettings settings;
  settings.shiftHz = -70.0;
  const testing::Sent sent = testing::send({"bars", "bars", "bars", "bars"}, settings);
  SampleStream stream;
  stream.append(std::span<const std::int16_t>(sent.received));
  stream.append(std::span<const std::int16_t>(std::vector<std::int16_t>(kWindowLength, 0)));
  PictureDecoder decoder;
  PictureValues exact;
  decoder.decode(stream, 2.0 * kCaptureSamples, kRxSamplesPerLine, settings.shiftHz, exact);
  printBars("exact shift and boundary", sent.pictures[0], exact);

  WholeReceiverSettings options;
  options.averageStills = false;
  options.refine = false;
  WholeReceiver receiver(options);
  const std::vector<WholePicture> got = testing::receive(sent.received, receiver);
  ASSERT_GE(got.size(), 2u);
  const WholePicture& p = got.back();
  std::printf("receiver: shift %+.3f Hz, start %.2f samples after %d periods\n", p.shiftHz - settings.shiftHz,
              p.startSeconds * kRxSampleRate - std::lround(p.startSeconds * kRxSampleRate / kCaptureSamples) * kCaptureSamples,
              static_cast<int>(std::lround(p.startSeconds * kRxSampleRate / kCaptureSamples)));
  printBars("as received", sent.pictures[0], p.values);
  for (const WholePicture& q : got) std::printf("picture %lld start %.2f shift %+.3f\n", q.number, q.startSeconds * kRxSampleRate, q.shiftHz);
  const double start = p.startSeconds * kRxSampleRate;
  PictureValues v;
  decoder.decode(stream, start, kRxSamplesPerLine, settings.shiftHz, v);
  printBars("exact shift, receiver's boundary", sent.pictures[0], v);
  decoder.decode(stream, std::round(start / kCaptureSamples) * kCaptureSamples, kRxSamplesPerLine, p.shiftHz, v);
  printBars("receiver's shift, exact boundary", sent.pictures[0], v);
}

}  // namespace
}  // namespace kal
