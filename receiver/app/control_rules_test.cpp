/*
 * Checks the control rules, the dialog-unit conversion and the help texts against fixed
 * expectations. Each case starts from a default ReceiverSettings, and its start values appear in
 * the expectations: zero tuning, balance 67, saturation 200, brightness 0 and contrast 178.
 * Trackbar moves mostly use the thumb-track code, which carries a position. Labels are compared as
 * the exact text the dialog would show.
 */
#include "receiver/app/control_rules.h"

#include <gtest/gtest.h>

#include "receiver/app/control_ids.h"
#include "receiver/app/dialog_layout.h"
#include "receiver/app/help_texts.h"

namespace kal {
namespace {

// Expected outcome of one row: the three label texts and the resulting brightness and contrast; id
// and position stay 0 in every row.
struct TrackbarCase {
  int id;
  int position;
  const char* tune;
  const char* balance;
  const char* saturation;
  int brightness;
  int contrast;
};

TEST(ControlRules, TrackbarFormulasAndLabels) {
  // Each row moves the named trackbars (in order) from the start values.
  struct Row {
    std::vector<std::pair<int, int>> moves;
    TrackbarCase expect;
  };
  // Both tune trackbars at 0 give -20 and -4, and the label reads -24.0 Hz; coarse 215 (1.5) with
  // fine 175 (-0.5) reads 1.0 Hz; a fine move to 201 or 199 is only 0.02 either way and prints as
  // 0.0.
  const Row rows[] = {
      {{}, {0, 0, "0.0 Hz", "67", "100%", 0, 178}},
      {{{kIdCoarseTune, 0}, {kIdFineTune, 0}}, {0, 0, "-24.0 Hz", "67", "100%", 0, 178}},
      {{{kIdCoarseTune, 400}, {kIdFineTune, 400}}, {0, 0, "24.0 Hz", "67", "100%", 0, 178}},
      {{{kIdFineTune, 201}}, {0, 0, "0.0 Hz", "67", "100%", 0, 178}},
      {{{kIdFineTune, 199}}, {0, 0, "0.0 Hz", "67", "100%", 0, 178}},
      {{{kIdCoarseTune, 215}, {kIdFineTune, 175}}, {0, 0, "1.0 Hz", "67", "100%", 0, 178}},
      {{{kIdColourBalance, 0}}, {0, 0, "0.0 Hz", "-200", "100%", 0, 178}},
      {{{kIdColourBalance, 400}}, {0, 0, "0.0 Hz", "200", "100%", 0, 178}},
      {{{kIdSaturation, 400}}, {0, 0, "0.0 Hz", "67", "200%", 0, 178}},
      {{{kIdSaturation, 0}}, {0, 0, "0.0 Hz", "67", "0%", 0, 178}},
      {{{kIdSaturation, 201}}, {0, 0, "0.0 Hz", "67", "100%", 0, 178}},
      {{{kIdBrightness, 0}, {kIdContrast, 256}}, {0, 0, "0.0 Hz", "67", "100%", 256, 0}},
  };
  for (const Row& row : rows) {
    ReceiverSettings s;
    // Every move must report a change, because ThumbTrack carries a position.
    for (auto [id, position] : row.moves) EXPECT_TRUE(applyTrackbar(s, id, ScrollCode::ThumbTrack, position));
    EXPECT_EQ(tuneOffsetText(s), row.expect.tune);
    EXPECT_EQ(colourBalanceText(s), row.expect.balance);
    EXPECT_EQ(saturationText(s), row.expect.saturation);
    EXPECT_EQ(s.brightness, row.expect.brightness);
    EXPECT_EQ(s.contrast, row.expect.contrast);
  }
  ReceiverSettings s;
  // Top and PageUp carry a position too, so the 0 passed with them is applied to both tune
  // trackbars.
  applyTrackbar(s, kIdCoarseTune, ScrollCode::Top, 0);
  applyTrackbar(s, kIdFineTune, ScrollCode::PageUp, 0);
  EXPECT_FLOAT_EQ(s.frequencyOffset(), -24.0f);
  applyTrackbar(s, kIdFineTune, ScrollCode::LineDown, 201);
  // One step above centre: (201 - 200) / 50 = 0.02.
  EXPECT_FLOAT_EQ(s.fineTune, 0.02f);
}

TEST(ControlRules, ReleasedThumbAndEndOfScrollChangeNothing) {
  // These two codes carry no position, so position 3 must be ignored by every trackbar and all
  // start values must remain.
  for (ScrollCode code : {ScrollCode::ThumbPosition, ScrollCode::EndTrack}) {
    for (int id : {kIdCoarseTune, kIdFineTune, kIdColourBalance, kIdSaturation, kIdBrightness, kIdContrast}) {
      ReceiverSettings s;
      EXPECT_FALSE(applyTrackbar(s, id, code, 3));
      EXPECT_EQ(tuneOffsetText(s), "0.0 Hz");
      EXPECT_EQ(s.colourBalance, 67);
      EXPECT_EQ(s.saturation, 200);
      EXPECT_EQ(s.brightness, 0);
      EXPECT_EQ(s.contrast, 178);
    }
  }
  // Every start position shows the start value.
  const ReceiverSettings start;
  // Each start position follows from trackbarPosition: 67 + 200 = 267 and 256 - 178 = 78.
  EXPECT_EQ(trackbarPosition(start, kIdColourBalance), 267);
  EXPECT_EQ(trackbarPosition(start, kIdContrast), 78);
  EXPECT_EQ(trackbarPosition(start, kIdBrightness), 256);
  EXPECT_EQ(trackbarPosition(start, kIdSaturation), 200);
}

TEST(ControlRules, TogglesStrengthsAndUnknownIds) {
  ReceiverSettings s;
  // The settings start with the half-pixel offsets on, so the first toggle clears both and the
  // second restores them.
  applyCommand(s, kIdHalfPixel);
  EXPECT_EQ(s.subLineOffset2, 0);
  EXPECT_EQ(s.subLineOffset3, 0);
  applyCommand(s, kIdHalfPixel);
  EXPECT_EQ(s.subLineOffset2, 85);
  EXPECT_EQ(s.subLineOffset3, 170);

  // A strength alone does not switch the noise filter on.
  EXPECT_TRUE(applyCommand(s, kIdHeavyFilter));
  EXPECT_FALSE(s.noiseFilter);
  EXPECT_EQ(s.noiseStrength, kNoiseHeavy);
  EXPECT_STREQ(noiseFilterCaption(kNoiseHeavy), "Noise filter (heavy)");
  EXPECT_STREQ(noiseFilterCaption(kNoiseMedium), "Noise filter (medium)");
  EXPECT_STREQ(noiseFilterCaption(kNoiseLight), "Noise filter (light)");

  const ReceiverSettings before = s;
  // 429 lies between the heavy-filter and colour-balance ids but names no command, so nothing may
  // change.
  EXPECT_FALSE(applyCommand(s, 429));
  EXPECT_EQ(s.noiseStrength, before.noiseStrength);
  EXPECT_EQ(s.subLineOffset2, before.subLineOffset2);
}

TEST(DialogLayout, DialogUnitsFollowTheFontMetrics) {
  // Base units 6 x 13 (an 8-point sans-serif at 96 dpi).
  const DialogBaseUnits base = dialogBaseUnits(6 * 52 - 10, 13);
  EXPECT_EQ(base.x, 6);
  // Horizontal units are quarters of the base width and vertical units eighths of the height, with
  // halves rounded away from zero: 135 * 6 / 4 = 202.5 gives 203, 17 * 13 / 8 = 27.6 gives 28, and
  // 260 * 13 / 8 = 422.5 gives 423.
  EXPECT_EQ((dialogUnitsToPixels({135, 210, 65, 17}, base)), (Rect{203, 341, 98, 28}));
  EXPECT_EQ((dialogUnitsToPixels(kDialogSizeUnits, base)), (Rect{0, 0, 450, 423}));
  // 2 * 7 / 4 = 3.5 rounds up to 4, so a half is not truncated.
  EXPECT_EQ((dialogUnitsToPixels({1, 1, 2, 4}, {7, 16})), (Rect{2, 2, 4, 8}));
}

TEST(HelpTexts, LineBreaksAndQuotedLines) {
  const std::string help = helpText();
  // The first 37 characters are exactly the first help line, so nothing precedes it.
  EXPECT_EQ(help.substr(0, 37), "1. Tune to get picture in view window");
  EXPECT_NE(help.substr(help.size() - 2), "\r\n");
  int lines = 1;
  // Lines are counted as their CRLF separators plus one, which has to match the 52 entries of the
  // help table.
  for (std::size_t p = help.find("\r\n"); p != std::string::npos; p = help.find("\r\n", p + 2)) ++lines;
  EXPECT_EQ(lines, 52);
  EXPECT_NE(help.find("\r\n            3. Playback: Sets TX output power level (TX LEVEL 3)\r\n"), std::string::npos);
  // Lines made only of spaces keep them: a line of ten spaces sits before the sound-card heading.
  EXPECT_NE(help.find("\r\n          \r\n           Motherboard"), std::string::npos);
  EXPECT_NE(help.find("\r\n           \r\n           Set"), std::string::npos);  // line 49: 11 spaces
  const std::string about = aboutText();
  // The empty second entry of the about table makes a blank line, so the title is followed by two
  // CRLF pairs.
  EXPECT_EQ(about.find("Multicarrier NBTV receiver, 48x48 pixels at 0.9fps\r\n\r\n"), 0u);
  EXPECT_NE(about.find("developers\r\nThis version: April 2019"), std::string::npos);
  // The last about line ends the text, with no break after it.
  EXPECT_EQ(about.substr(about.size() - 24), "This version: April 2019");
}

}  // namespace
}  // namespace kal
