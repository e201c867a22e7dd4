#include "receiver/picture/colour_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "formats/picture_rows.h"
#include "receiver/picture/colour_stage.h"

namespace kal {
namespace {

using Planes = std::array<SubLinePlanes, kSubLines>;

void fill(Planes& planes, double y, double dr, double db) {
  for (SubLinePlanes& p : planes) {
    for (int e = 1; e <= kHistoryLines * kPlaneSlots; ++e) {
      p.discriminator[e] = y;
      p.red[e] = dr;
      p.blue[e] = db;
    }
  }
}

struct Bgr {
  int b, g, r;
};
Bgr pixel(const DisplayBuffer& d, int row, int column) {
  const std::uint8_t* px = d.row(row) + 3 * column;
  return {px[0], px[1], px[2]};
}

ReceiverSettings picture(int c, int l, int s) {
  ReceiverSettings st;
  st.contrast = c;
  st.brightness = l;
  st.saturation = s;
  return st;
}

TEST(ColourDecoding, PixelValues) {
  struct Case {
    const char* name;
    double y, dr, db;
    int c, l, s;
    Bgr expected;
  };
  const Case cases[] = {
      {"mono", 0.3, 0.9, -0.4, 178, 0, 0, {53, 53, 53}},
      {"contrast 0", 0.7, 0.2, 0.1, 0, 37, 200, {37, 37, 37}},
      {"brightness 256", 0.1, 0.0, 0.0, 100, 256, 0, {255, 255, 255}},
      {"half at 178", 0.5, 0.0, 0.0, 178, 0, 0, {89, 89, 89}},
      {"tie down", 88.5, 0.0, 0.0, 1, 0, 0, {88, 88, 88}},
      {"tie up", 89.5, 0.0, 0.0, 1, 0, 0, {90, 90, 90}},
      {"saturating", 0.5, 5.0, -5.0, 178, 0, 400, {0, 89, 255}},
      {"colour", 0.5, 0.1, 0.2, 178, 10, 200, {135, 72, 117}},
      {"nan luma", NAN, 0.0, 0.0, 178, 90, 200, {0, 0, 0}},
      {"nan red", 0.5, NAN, 0.0, 178, 90, 200, {179, 0, 0}},
  };
  for (const Case& c : cases) {
    auto planes = std::make_unique<Planes>();
    fill(*planes, c.y, c.dr, c.db);
    DisplayBuffer d;
    decodeColour(*planes, picture(c.c, c.l, c.s), d);
    const Bgr got = pixel(d, 1 + 3 * 20, 100);
    EXPECT_EQ(got.b, c.expected.b) << c.name;
    EXPECT_EQ(got.g, c.expected.g) << c.name;
    EXPECT_EQ(got.r, c.expected.r) << c.name;
  }
}

// The whole chain of passes and filters against the definitions applied one
// pixel and one byte at a time, over random planes with the awkward values.
TEST(ColourDecoding, MatchesThePlainDefinitions) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> value(-3.0, 3.0);
  const double specials[] = {NAN, INFINITY, -INFINITY, 0.5 / 178, 88.5, -0.0, 1e300};
  auto planes = std::make_unique<Planes>();
  for (SubLinePlanes& p : *planes) {
    for (std::vector<double>* v : {&p.discriminator, &p.red, &p.blue}) {
      for (double& x : *v) x = rng() % 50 == 0 ? specials[rng() % 7] : value(rng);
    }
  }
  const NoiseStrength strengths[] = {kNoiseLight, kNoiseMedium, kNoiseHeavy, {2, 3}};
  for (int round = 0; round < 8; ++round) {
    ReceiverSettings s =
        picture(static_cast<int>(rng() % 257), static_cast<int>(rng() % 257), static_cast<int>(rng() % 401));
    if (round == 0) s = picture(1, 0, 0);  // plane values land on exact halves
    s.noiseFilter = round % 2 == 1;
    s.noiseStrength = strengths[round % 4];
    s.horizontalFilter = round % 3 != 0;
    s.verticalInterpolation = round % 4 >= 2;
    DisplayBuffer fast, plain;
    for (int i = 0; i < kDisplayRows * kDisplayRowBytes; ++i) {
      fast.bytes()[i] = plain.bytes()[i] = static_cast<std::uint8_t>(rng());
    }
    renderPicture(*planes, s, fast);

    const double c = s.contrast, l = s.brightness, sat = s.saturation;
    for (int sub = 0; sub < kSubLines; ++sub) {
      const SubLinePlanes& pl = (*planes)[sub];
      for (int k = 0; k < kHistoryLines; ++k) {
        for (int m = 0; m < kComputedRows; ++m) {
          const int e = kPlaneSlots * k + m + 1;
          const double y = pl.discriminator[e], dr = pl.red[e], db = pl.blue[e];
          const std::uint8_t bgr[3] = {colourByte(c * (y + db * sat / 200) + l),
                                       colourByte(c * (y - (dr + db) * (sat * 0.5) / 200) + l),
                                       colourByte(c * (y + dr * sat / 200) + l)};
          std::uint8_t* px = plain.row(1 + 3 * m) + 3 * (287 - 3 * k - sub);
          for (int ch = 0; ch < 3; ++ch) {
            px[ch] = s.noiseFilter ? noiseBlend(px[ch], bgr[ch], s.noiseStrength) : bgr[ch];
          }
        }
      }
    }
    if (s.horizontalFilter) {
      for (int r = 1; r <= 382; r += 3) {
        for (int p = 286; p >= 1; --p) {
          for (int ch = 2; ch >= 0; --ch) {
            std::uint8_t* row = plain.row(r);
            row[3 * p + ch] = static_cast<std::uint8_t>(
                std::nearbyint((2.0 * row[3 * p + ch] + row[3 * p + 3 + ch] + row[3 * p - 3 + ch]) / 4));
          }
        }
      }
    }
    for (int r = 1; r <= 382; r += 3) {
      for (int b = 0; b < kDisplayRowBytes; ++b) {
        const double a = plain.row(r)[b], n = plain.row(r + 3)[b];
        plain.row(r + 1)[b] = static_cast<std::uint8_t>(s.verticalInterpolation ? std::nearbyint((2 * a + n) / 3) : a);
        plain.row(r + 2)[b] = static_cast<std::uint8_t>(s.verticalInterpolation ? std::nearbyint((a + 2 * n) / 3) : a);
      }
    }
    for (int i = 0; i < kDisplayRows * kDisplayRowBytes; ++i) {
      ASSERT_EQ(fast.bytes()[i], plain.bytes()[i]) << "round " << round << " row " << i / 864 << " byte " << i % 864;
    }
  }
}

// Decoding from the demodulator itself, which reads only its discriminator
// planes, gives the bytes of decoding its planes: a picture, silence (every
// discriminator not-a-number) and a tuned signal (a tune correction), with and
// without carried groups and the noise filter, at extreme and random settings.
TEST(ColourDecoding, FromTheDemodulatorAsFromItsPlanes) {
  std::mt19937 rng(9);
  const float tunes[] = {0.0f, 0.0f, 2.5f};
  for (int history = 0; history < 3; ++history) {
    auto samples = std::make_unique<SampleHistory>();
    for (int n = 0; n < kHistorySamples + 1; ++n) {
      double v = 0;
      if (history != 1) {
        for (int k : {12, 19, 22, 60, 75, 93}) v += 1500 * std::sin(n * (37.5 * k + 2.0 * k) * 2 * 3.14159265 / 9600);
      }
      (*samples)[n] = static_cast<std::int16_t>(std::lround(v));
    }
    ReceiverSettings tuned;
    tuned.fineTune = tunes[history];
    auto demod = std::make_unique<Demodulator>();
    demod->measure(*samples, tuned);
    demod->discriminate(tuned.colourBalance, {});
    for (int round = 0; round < 6; ++round) {
      ReceiverSettings s =
          picture(static_cast<int>(rng() % 257), static_cast<int>(rng() % 257), static_cast<int>(rng() % 401));
      if (round == 0) s = picture(256, 256, 400);
      if (round == 1) s = picture(0, 0, 0);
      s.noiseFilter = round == 3;
      const bool carry = round >= 4;
      DisplayBuffer fromDemod, fromPlanes;
      for (int i = 0; i < kDisplayRows * kDisplayRowBytes; ++i) {
        fromDemod.bytes()[i] = fromPlanes.bytes()[i] = static_cast<std::uint8_t>(rng());
      }
      decodeColour(*demod, s, fromDemod, carry);
      decodeColour(demod->planes(), s, fromPlanes, carry);
      ASSERT_TRUE(std::equal(fromDemod.bytes().begin(), fromDemod.bytes().end(), fromPlanes.bytes().begin()))
          << "history " << history << " round " << round;
    }
  }
}

// Rows of the brightness alone that already hold it are passed over by the
// noise blend only where blending gives them back: decoded with the noise
// filter from the demodulator, as from its planes (which blend every row),
// into displays that hold the brightness alone, one byte of a brightness-only
// row disturbed.
TEST(ColourDecoding, RowsOfTheBrightnessAloneBlendAsEveryRow) {
  auto samples = std::make_unique<SampleHistory>();
  for (int n = 0; n <= kHistorySamples; ++n) {
    (*samples)[n] = static_cast<std::int16_t>(std::lround(1500 * std::sin(n * 0.7) + 900 * std::sin(n * 1.9)));
  }
  auto demod = std::make_unique<Demodulator>();
  ReceiverSettings s = picture(178, 90, 200);
  demod->measure(*samples, s);
  demod->discriminate(s.colourBalance, {});
  const NoiseStrength strengths[] = {kNoiseLight, kNoiseHeavy, {1, 4}, {2, 5}};
  const int disturbed[] = {-1, 0, 431, kDisplayRowBytes - 1};  // byte of computed row 100, or none
  for (const NoiseStrength& strength : strengths) {
    for (int at : disturbed) {
      s.noiseFilter = true;
      s.noiseStrength = strength;
      DisplayBuffer fromDemod, fromPlanes;
      const std::uint8_t plain = plainColourByte({178.0, 90.0, 200.0});
      std::fill(fromDemod.bytes().begin(), fromDemod.bytes().end(), plain);
      std::fill(fromPlanes.bytes().begin(), fromPlanes.bytes().end(), plain);
      if (at >= 0) fromDemod.row(1 + 3 * 100)[at] = fromPlanes.row(1 + 3 * 100)[at] ^= 1;
      decodeColour(*demod, s, fromDemod);
      decodeColour(demod->planes(), s, fromPlanes);
      ASSERT_TRUE(std::equal(fromDemod.bytes().begin(), fromDemod.bytes().end(), fromPlanes.bytes().begin()))
          << strength.keep << "/" << strength.divisor << " byte " << at;
    }
  }
}

TEST(ColourDecoding, PlacesLinesRightToLeftAndSlotsUpward) {
  auto planes = std::make_unique<Planes>();
  // A distinct luma per (sub-line, line, slot) element, 1..n, contrast 1.
  for (int s = 0; s < kSubLines; ++s)
    for (int e = 0; e < kPlaneSize; ++e) (*planes)[s].discriminator[e] = (e * 7 + s * 3) % 250 + 1;
  DisplayBuffer d;
  decodeColour(*planes, picture(1, 0, 0), d);
  for (int s = 0; s < kSubLines; ++s)
    for (int k = 0; k < kHistoryLines; ++k)
      for (int m = 0; m < kComputedRows; ++m) {
        const int e = kPlaneSlots * k + m + 1;
        ASSERT_EQ(pixel(d, 1 + 3 * m, kDisplayWidth - 1 - 3 * k - s).g, (e * 7 + s * 3) % 250 + 1);
      }
  // Rows between computed rows, row 0 and rows above 382 are not written.
  EXPECT_EQ(pixel(d, 0, 5).g, 0);
  EXPECT_EQ(pixel(d, 2, 5).g, 0);
  EXPECT_EQ(pixel(d, 383, 5).g, 0);
}

TEST(ColourDecoding, LineZeroShowsTheBrightness) {
  auto planes = std::make_unique<Planes>();
  DisplayBuffer d;
  decodeColour(*planes, picture(178, 77, 200), d);  // all planes 0
  for (int column = 285; column <= 287; ++column) EXPECT_EQ(pixel(d, 31, column).r, 77);
}

TEST(NoiseFilter, Sequences) {
  struct Case {
    const char* name;
    NoiseStrength strength;
    int from, to;
    std::vector<int> first;
    int settles;
  };
  const Case cases[] = {
      {"light up", kNoiseLight, 0, 255, {128, 192, 224, 240, 248, 252, 254, 254}, 254},
      {"light down", kNoiseLight, 255, 0, {128, 64, 32, 16, 8, 4, 2, 1, 0}, 0},
      {"medium up", kNoiseMedium, 0, 255, {64, 112, 148, 175}, 254},
      {"medium down", kNoiseMedium, 255, 0, {191}, 2},
      {"heavy up", kNoiseHeavy, 0, 255, {16, 31, 45, 58}, 248},
      {"heavy down", kNoiseHeavy, 255, 0, {239}, 8},
  };
  for (const Case& c : cases) {
    std::uint8_t v = static_cast<std::uint8_t>(c.from);
    for (std::size_t i = 0; i < 200; ++i) {
      v = noiseBlend(v, static_cast<std::uint8_t>(c.to), c.strength);
      if (i < c.first.size()) {
        EXPECT_EQ(v, c.first[i]) << c.name << " step " << i;
      }
    }
    EXPECT_EQ(v, c.settles) << c.name;
  }
}

TEST(NoiseFilter, BlendsWithThePreviousSmoothedPicture) {
  auto planes = std::make_unique<Planes>();
  fill(*planes, 1.0, 0.0, 0.0);
  ReceiverSettings s = picture(200, 0, 0);
  s.noiseFilter = true;
  s.horizontalFilter = true;
  DisplayBuffer d;
  d.row(4)[3 * 50 + 1] = 100;  // green, previous buffer
  d.row(4)[3 * 49 + 1] = 60;
  d.row(4)[3 * 51 + 1] = 40;
  decodeColour(*planes, s, d);
  EXPECT_EQ(d.row(4)[3 * 50 + 1], 150);  // (100 + 200) / 2
}

TEST(HorizontalFilter, SmearsLeftwardsAndKeepsTheEnds) {
  struct Case {
    int at, value;
    std::vector<std::pair<int, int>> expected;
  };
  const Case cases[] = {
      {100, 100, {{101, 25}, {100, 56}, {99, 14}, {98, 4}, {97, 1}, {96, 0}, {102, 0}}},
      {287, 200, {{287, 200}, {286, 50}, {285, 12}, {284, 3}, {283, 1}, {282, 0}}},
      {0, 200, {{0, 200}, {1, 50}, {2, 0}}},
  };
  for (const Case& c : cases) {
    DisplayBuffer d;
    d.row(7)[3 * c.at + 2] = static_cast<std::uint8_t>(c.value);
    d.row(8)[3 * c.at + 2] = 99;  // a filled row: left alone
    horizontalFilter(d);
    for (auto [p, v] : c.expected) EXPECT_EQ(d.row(7)[3 * p + 2], v) << c.at << " pixel " << p;
    EXPECT_EQ(d.row(8)[3 * c.at + 2], 99);
    EXPECT_EQ(d.row(7)[3 * c.at + 1], 0);  // other channels untouched
  }
}

TEST(VerticalStep, ReplicatesOrInterpolates) {
  for (bool interpolate : {false, true}) {
    DisplayBuffer d;
    for (int i = 0; i < kDisplayRowBytes; ++i) {
      d.row(1)[i] = 0;
      d.row(4)[i] = 255;
      d.row(382)[i] = 90;
    }
    verticalStep(d, interpolate);
    EXPECT_EQ(d.row(2)[10], interpolate ? 85 : 0);
    EXPECT_EQ(d.row(3)[10], interpolate ? 170 : 0);
    EXPECT_EQ(d.row(5)[10], interpolate ? 170 : 255);
    EXPECT_EQ(d.row(6)[10], interpolate ? 85 : 255);
    EXPECT_EQ(d.row(383)[10], interpolate ? 60 : 90);  // towards the zero row 385
    EXPECT_EQ(d.row(384)[10], interpolate ? 30 : 90);
  }
}

// The filters pass over rows that hold one value throughout: against the
// row functions over every row, on computed rows that are flat (each its own
// value, the last 32 together a run the smoothing takes at once) and gaps
// whose rows all hold one value, with one byte put out of line in turn at the
// first and last byte of a row, of a computed row or of a row between.
TEST(DisplayPasses, FlatRowsAsEveryRow) {
  struct Odd {
    int row, byte;
  };
  const Odd odds[] = {{-1, 0}, {1 + 3 * 127, 0}, {1 + 3 * 127, kDisplayRowBytes - 1}, {1 + 3 * 100, 500},
                      {2 + 3 * 110, kDisplayRowBytes - 1}, {3 + 3 * 110, 0}, {1 + 3 * 128, 95}, {1 + 3 * 5, 96}};
  for (bool interpolate : {false, true}) {
    for (const Odd& odd : odds) {
      DisplayBuffer got;
      for (int r = 1; r <= 1 + 3 * kComputedRows; ++r) {
        // Below computed row 96 each row flat with its own value; from there
        // on 40 throughout, but 41 on every seventh computed row.
        const int m = (r - 1) / 3;
        const int value = m < 96 ? 7 * m + r % 3 : (r % 3 == 1 && m % 7 == 0 ? 41 : 40);
        std::fill(got.row(r), got.row(r) + kDisplayRowBytes, static_cast<std::uint8_t>(value));
      }
      if (odd.row >= 0) got.row(odd.row)[odd.byte] ^= 0x10;
      DisplayBuffer expected = got;
      smoothRows(expected.row(1), kComputedRows, 3 * kDisplayRowBytes, kDisplayWidth);
      fillBetweenRows(expected.row(1), kComputedRows, kDisplayRowBytes, interpolate);
      horizontalFilter(got);
      verticalStep(got, interpolate);
      ASSERT_TRUE(std::equal(got.bytes().begin(), got.bytes().end(), expected.bytes().begin()))
          << interpolate << " row " << odd.row << " byte " << odd.byte;
    }
  }
}

TEST(DisplayBuffer, BitmapIsShiftedOnePixelRight) {
  DisplayBuffer d;
  for (int i = 0; i < kDisplayRows * kDisplayRowBytes; ++i) d.bytes()[i] = static_cast<std::uint8_t>(i * 13 + 1);
  std::uint8_t bgr[3];
  d.bitmapPixel(0, 0, bgr);
  EXPECT_EQ(bgr[0] | bgr[1] | bgr[2], 0);
  d.bitmapPixel(0, 5, bgr);  // the last pixel of the row below
  EXPECT_EQ(bgr[0], d.row(4)[3 * 287]);
  EXPECT_EQ(bgr[2], d.row(4)[3 * 287 + 2]);
  d.bitmapPixel(287, 5, bgr);
  EXPECT_EQ(bgr[1], d.row(5)[3 * 286 + 1]);
  std::vector<std::uint8_t> rgb(kBitmapWidth * kBitmapHeight * 3);
  d.drawSmall(std::span<std::uint8_t, kBitmapWidth * kBitmapHeight * 3>(rgb.data(), rgb.size()));
  // Top-down red, green, blue: bitmap row 5 is image row 186.
  const std::uint8_t* px = rgb.data() + (186 * kBitmapWidth + 287) * 3;
  EXPECT_EQ(px[0], d.row(5)[3 * 286 + 2]);
  EXPECT_EQ(px[2], d.row(5)[3 * 286]);
}

}  // namespace
}  // namespace kal
