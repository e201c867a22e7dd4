/*
 * Tests the demodulator by passing sample histories of known tones, silence or noise through
 * measure and discriminate. The discriminator, colour-difference and phasor planes and the record
 * bytes are checked against hand-worked numbers or the defining formulas. Pass runs the two calls
 * in the order the class needs, and planes() is read only afterwards, so its lazy colour spread
 * uses the tune of that discriminate. Further cases check the mixer sample by sample, check that
 * phasors taken over from the previous buffer equal those of a fresh measure, and check how the
 * capture schedule shifts its history.
 */
#include "receiver/demod/demodulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "receiver/demod/capture_schedule.h"

namespace kal {
namespace {

const double kPi = 4.0 * std::atan(1.0);

// Samples of a sine rounded to 16 bits. At 9600 samples per second, 256-point bins are 37.5 Hz
// apart, so 2250 Hz is carrier 60, which carrierSlot puts in slot 12.
std::unique_ptr<SampleHistory> tone(double hz, double amplitude = 8000.0) {
  auto h = std::make_unique<SampleHistory>();
  for (int n = 0; n < kHistorySamples; ++n) {
    (*h)[n] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * kPi * hz * n / kRxSampleRate)));
  }
  return h;
}

struct Pass {
  Demodulator demod;
  // Filled with 0xAA so that a byte discriminate never writes cannot pass as 0 or 128.
  std::vector<std::uint8_t> record = std::vector<std::uint8_t>(kRecordBytesPerBuffer, 0xAA);
  void go(const SampleHistory& h, const ReceiverSettings& s) {
    demod.measure(h, s);
    demod.discriminate(s.colourBalance, record);
  }
  // Reads through planes(), so the first read after discriminate also spreads the
  // colour-difference planes.
  double disc(int p, int line, int slot) const { return demod.planes()[p].discriminator[kPlaneSlots * line + slot]; }
  std::uint8_t byte(int line, int slot, int p) const {
    return record[((line - 1) * kFrameSlots + (slot - kFirstSlot)) * kSubLines + p];
  }
};

ReceiverSettings plain() {
  ReceiverSettings s;
  s.colourBalance = 0;
  return s;
}

TEST(Demodulator, SteadyTonesOnCarrier60) {
  struct Case {
    double hz;
    float tune;
    double value;
    int byte;  // -1: not checked
  };
  // Windows are 256 samples apart, so a tone d Hz off the carrier turns by 2 pi d / 37.5 per line,
  // and with a steady amplitude the discriminator gives the sine of that step. For 5 Hz this is
  // sin(0.8378) = 0.7431, giving byte 128 * 0.7431 + 128 = 223.1, so 223; -5 Hz gives 33. A tune
  // of -5 brings the 2255 Hz tone back to 0, and +5 puts it 10 Hz off.
  const Case cases[] = {
      {2250.0, 0.0f, 0.0, 128},
      {2255.0, 0.0f, std::sin(2 * kPi * 5 / 37.5), 223},
      {2245.0, 0.0f, -std::sin(2 * kPi * 5 / 37.5), 33},
      {2255.0, -5.0f, 0.0, -1},
      {2255.0, 5.0f, std::sin(2 * kPi * 10 / 37.5), -1},
  };
  for (const Case& c : cases) {
    Pass r;
    ReceiverSettings s = plain();
    s.coarseTune = c.tune;
    r.go(*tone(c.hz), s);
    // The later sub-lines of line 95 reach past the history.
    for (int line = 1; line <= 94; ++line) {
      for (int p = 0; p < kSubLines; ++p) {
        ASSERT_NEAR(r.disc(p, line, 12), c.value, 6e-3) << c.hz << " Hz line " << line;
        if (c.byte >= 0) {
          ASSERT_EQ(r.byte(line, 12, p), c.byte) << c.hz << " Hz line " << line;
        }
      }
    }
    // Line 96 compares with a phasor that is never written.
    for (int p = 0; p < kSubLines; ++p) {
      EXPECT_TRUE(std::isnan(r.disc(p, 96, 12)));
      EXPECT_EQ(r.byte(96, 12, p), 0);
    }
  }
}

TEST(Demodulator, ColourBalanceTiltsBySlot) {
  Pass flat, tilted;
  ReceiverSettings s = plain();
  auto h = tone(2250.0);
  for (int n = 0; n < kHistorySamples; ++n) (*h)[n] += static_cast<std::int16_t>(n % 7 * 300);
  flat.go(*h, s);
  s.colourBalance = 67;
  tilted.go(*h, s);
  // The tilt is balance * slot / 5000: 67 * 10 / 5000 = 0.134, 67 * 45 / 5000 = 0.603, 67 * 58 /
  // 5000 = 0.7772.
  const std::pair<int, double> cases[] = {{10, 0.134}, {45, 0.603}, {58, 0.7772}};
  for (auto [slot, term] : cases) {
    for (int line = 1; line <= 95; line += 7) {
      EXPECT_DOUBLE_EQ(tilted.disc(1, line, slot), flat.disc(1, line, slot) + term) << slot;
    }
  }
}

TEST(Demodulator, SilenceGivesNotANumberAndZeroBytes) {
  Pass r;
  auto h = std::make_unique<SampleHistory>();
  // An all-zero history makes every phasor 0, so each discriminator is 0 / 0. The byte path turns
  // not-a-number into 0, because it fails both limiting comparisons.
  r.go(*h, ReceiverSettings{});
  for (int line = 1; line <= kHistoryLines; ++line)
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
      for (int p = 0; p < kSubLines; ++p) ASSERT_TRUE(std::isnan(r.disc(p, line, slot)));
  for (std::uint8_t b : r.record) ASSERT_EQ(b, 0);
  // Never written entries stay 0.
  EXPECT_EQ(r.disc(0, 0, 12), 0.0);
  EXPECT_EQ(r.disc(0, 5, 9), 0.0);
  EXPECT_EQ(r.disc(0, 5, 59), 0.0);
}

TEST(Demodulator, RecordByteQuantisation) {
  // The byte is 128 v + 128, rounded half to even. +-1/256 gives 128.5 and 127.5, both rounding to
  // 128. 0.99609375 gives 255.5, which rounds to 256 and is limited to 255. -0.9921875 gives
  // exactly 1.
  const std::pair<double, int> cases[] = {{0.0, 128},       {1.0, 255},        {5.0, 255},         {-1.0, 0},
                                          {-7.0, 0},        {0.5, 192},        {-0.00390625, 128}, {0.00390625, 128},
                                          {NAN, 0},         {INFINITY, 255},   {-INFINITY, 0},     {0.7431448, 223},
                                          {-0.7431448, 33}, {0.99609375, 255}, {-0.9921875, 1}};
  for (auto [v, b] : cases) EXPECT_EQ(recordByte(v), b) << v;
}

TEST(Demodulator, ColourPlanesSpreadAndTuneCorrection) {
  Pass r;
  ReceiverSettings s;
  // An 11 Hz coarse tune makes the tune correction 11 / 11 = 1.0, the amount the red and blue
  // planes must sit below the discriminator.
  s.coarseTune = 11.0f;
  auto h = tone(2250.0);
  for (int n = 0; n < kHistorySamples; ++n)
    (*h)[n] += static_cast<std::int16_t>(std::lround(500 * std::sin(2 * kPi * (n * n % 9973) / 9973.0)));
  r.go(*h, s);
  // A measure with another tuning after discriminate leaves the planes as that
  // discriminate made them.
  r.demod.measure(*h, plain());
  // planes() is first called here, after the second measure, so the spread must still use the tune
  // stored by discriminate.
  for (int p = 0; p < kSubLines; ++p) {
    const SubLinePlanes& pl = r.demod.planes()[p];
    for (int line = 1; line <= 95; line += 13) {
      const int row = kPlaneSlots * line;
      // Red slot 46 + j fills slots 10 + 4j .. 13 + 4j, ending at 61 for j = 12. Blue slot 55
      // fills slots 10..81.
      for (int j = 0; j <= 12; ++j)
        for (int i = 0; i < 4; ++i) ASSERT_EQ(pl.red[row + 10 + 4 * j + i], pl.discriminator[row + 46 + j] - 1.0);
      for (int slot = 10; slot <= 81; ++slot) ASSERT_EQ(pl.blue[row + slot], pl.discriminator[row + 55] - 1.0);
      EXPECT_EQ(pl.red[row + 62], 0.0);
      EXPECT_EQ(pl.blue[row + 82], 0.0);
    }
  }
}

TEST(Demodulator, HalfPixelOffGivesIdenticalSubLines) {
  Pass r;
  ReceiverSettings s;
  // With both later offsets at 0, all three sub-lines transform the same windows, so their values
  // must match exactly.
  s.subLineOffset2 = s.subLineOffset3 = 0;
  auto h = tone(2262.0);
  for (int n = 0; n < kHistorySamples; ++n) (*h)[n] += static_cast<std::int16_t>((n * 7919) % 2001 - 1000);
  r.go(*h, s);
  for (int line = 1; line <= 95; ++line)
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
      ASSERT_EQ(r.disc(0, line, slot), r.disc(1, line, slot));
      ASSERT_EQ(r.disc(0, line, slot), r.disc(2, line, slot));
      ASSERT_EQ(r.byte(line, slot, 0), r.byte(line, slot, 2));
    }
}

// The mixer: one single-precision phase accumulator, wrapped once above 2 pi,
// never corrected below 0; each entry -h sin and -h cos of it.
TEST(Demodulator, MixedSignalFollowsThePhaseAccumulator) {
  auto h = tone(1000.0, 20000.0);
  // The cases are a positive step, a negative step (the phase runs below 0), a tiny step and a
  // zero step. Each gets a new demodulator, so the mixer tables are built for that offset.
  for (float offset : {23.9f, -17.3f, 0.02f, 0.0f}) {
    Demodulator d;
    ReceiverSettings s;
    s.coarseTune = offset;
    d.measure(*h, s);
    float phase = 0.0f;
    const float twoPi = static_cast<float>(8.0 * std::atan(1.0));
    // Runs to n = kHistorySamples inclusive: the mixer writes one entry past the history, where
    // the sample is taken as 0.
    for (int n = 0; n <= kHistorySamples; ++n) {
      phase = static_cast<float>(phase + offset * static_cast<double>(twoPi) / 9600.0);
      if (phase > twoPi) phase = static_cast<float>(phase - static_cast<double>(twoPi));
      const double v = n < kHistorySamples ? (*h)[n] : 0;
      const float re = static_cast<float>(-v * std::sin(static_cast<double>(phase)));
      const float im = static_cast<float>(-v * std::cos(static_cast<double>(phase)));
      // Exact equality holds because the test forms the same double products and rounds each once
      // to float.
      ASSERT_EQ(d.mixedReal()[n], re) << offset << " at " << n;
      ASSERT_EQ(d.mixedImag()[n], im) << offset << " at " << n;
    }
    for (std::size_t n = kHistorySamples + 1; n < d.mixedReal().size(); ++n) ASSERT_EQ(d.mixedReal()[n], 0.0f);
  }
}

// The planes and record bytes against the formulas evaluated one value at a
// time, in the order they are defined.
TEST(Demodulator, DiscriminatorMatchesTheFormulaValueByValue) {
  auto h = tone(2250.0, 5000.0);
  for (int n = 0; n < kHistorySamples; ++n) {
    (*h)[n] += static_cast<std::int16_t>((n * 7919) % 4001 - 2000);
    if (n >= 2000 && n < 3000) (*h)[n] = 0;  // silent windows: phasors of 0
  }
  Pass r;
  ReceiverSettings s;
  s.colourBalance = -133;
  s.fineTune = 2.34f;
  r.go(*h, s);
  // colourTune_ is stored as a float, so the expected correction is rounded to float the same way.
  const double tune = static_cast<float>(static_cast<double>(s.frequencyOffset()) / 11.0);
  int k = 0;
  for (int l = 1; l <= kHistoryLines; ++l) {
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
      // k counts in line, slot, sub-line order, which is the order of the record, so record[k]
      // belongs to this value.
      for (int p = 0; p < kSubLines; ++p, ++k) {
        const double re1 = r.demod.phasorReal(p, l, slot), im1 = r.demod.phasorImag(p, l, slot);
        const double re0 = r.demod.phasorReal(p, l - 1, slot), im0 = r.demod.phasorImag(p, l - 1, slot);
        const double v = (im0 * re1 - re0 * im1) / (re1 * re1 + im1 * im1) + s.colourBalance * slot / 5000.0;
        const double got = r.disc(p, l, slot);
        // Silent windows give 0 / 0 on both sides; not-a-number never compares equal, so it is
        // accepted separately.
        ASSERT_TRUE(got == v || (std::isnan(got) && std::isnan(v))) << l << " " << slot << " " << p;
        ASSERT_EQ(r.record[k], recordByte(v)) << l << " " << slot << " " << p;
        // The two frames of the movie file: lines 1..48 and 49..96.
        ASSERT_EQ(k, (l - 1) / kFrameLines * kFrameBytes + frameOffset((l - 1) % kFrameLines + 1, slot, p + 1));
        const SubLinePlanes& pl = r.demod.planes()[p];
        // Each red colour slot is checked at the first of its four spread slots.
        if (slot >= kRedFirstSlot && slot <= kRedLastSlot + 4) {
          const double red = pl.red[kPlaneSlots * l + 10 + 4 * (slot - kRedFirstSlot)];
          ASSERT_TRUE(red == v - tune || std::isnan(v));
        }
      }
    }
  }
  // 96 lines * 49 slots * 3 sub-lines = 14112, so every record byte was checked once.
  EXPECT_EQ(k, kRecordBytesPerBuffer);
}

// A demodulator that follows the schedule takes the phasors of the older half
// over from the last buffer when nothing shifts the signal; the results must be
// those of measuring everything afresh.
TEST(Demodulator, FollowingBuffersGiveTheValuesOfAFreshMeasure) {
  CaptureSchedule schedule;
  Demodulator following;
  std::vector<std::int16_t> block(kCaptureSamples);
  struct Step {
    float tune;
    bool halfPixel;
  };
  // Steps that repeat the zero tune and offsets of the step before can take phasors over. The
  // first step, each switch of half-pixel offsets, the 1.5 Hz step and the step right after it
  // (whose predecessor was shifted) cannot.
  const Step steps[] = {{0, true},     {0, true},  {0, true},  {0, false}, {0, false},
                        {1.5f, false}, {0, false}, {0, false}, {0, true},  {0, true}};
  std::uint32_t seed = 1;
  for (const Step& step : steps) {
    for (int n = 0; n < kCaptureSamples; ++n) {
      // A linear congruential sequence gives the same blocks on every run.
      seed = seed * 1103515245u + 12345u;
      block[n] = static_cast<std::int16_t>(3000 * std::sin(n * 0.37) + static_cast<int>(seed >> 20) % 500);
    }
    schedule.push(std::span<const std::int16_t, kCaptureSamples>(block.data(), block.size()));
    ReceiverSettings s;
    s.coarseTune = step.tune;
    s.subLineOffset2 = step.halfPixel ? kSubLineOffset2 : 0;
    s.subLineOffset3 = step.halfPixel ? kSubLineOffset3 : 0;
    following.measure(schedule.history(), s);
    auto fresh = std::make_unique<Demodulator>();
    // A new demodulator has no earlier buffer to take over from, so exact equality shows that
    // taking over changes no value.
    fresh->measure(schedule.history(), s);
    for (int p = 0; p < kSubLines; ++p)
      for (int l = 0; l < kHistoryLines; ++l)
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
          ASSERT_EQ(following.phasorReal(p, l, slot), fresh->phasorReal(p, l, slot)) << p << " " << l;
          ASSERT_EQ(following.phasorImag(p, l, slot), fresh->phasorImag(p, l, slot)) << p << " " << l;
        }
  }
}

TEST(CaptureSchedule, HistoryShiftAndWhichBuffer) {
  CaptureSchedule c;
  std::vector<std::int16_t> a(kCaptureSamples, 11), b(kCaptureSamples, -22), d(kCaptureSamples, 33);
  // whichBuffer starts at 1 and alternates with -1 on each push.
  EXPECT_EQ(c.whichBuffer(), 1);
  c.push(std::span<const std::int16_t, kCaptureSamples>(a.data(), kCaptureSamples));
  EXPECT_EQ(c.whichBuffer(), -1);
  // Each push moves the newer half (12288..24575) into the older half (0..12287) and puts the
  // block in the newer half. The history starts zeroed.
  EXPECT_EQ(c.history()[0], 0);
  EXPECT_EQ(c.history()[12287], 0);
  EXPECT_EQ(c.history()[12288], 11);
  EXPECT_EQ(c.history()[24575], 11);
  c.push(std::span<const std::int16_t, kCaptureSamples>(b.data(), kCaptureSamples));
  EXPECT_EQ(c.whichBuffer(), 1);
  EXPECT_EQ(c.history()[0], 11);
  EXPECT_EQ(c.history()[12288], -22);
  c.push(std::span<const std::int16_t, kCaptureSamples>(d.data(), kCaptureSamples));
  EXPECT_EQ(c.whichBuffer(), -1);
  EXPECT_EQ(c.history()[12287], -22);
  EXPECT_EQ(c.history()[24575], 33);
  // Index 24576, one past the history, reads 0; the mixer reads that entry too.
  EXPECT_EQ(c.history()[24576], 0);
  EXPECT_EQ(c.completedBuffers(), 3);
}

}  // namespace
}  // namespace kal
