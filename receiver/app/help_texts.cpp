/*
 * Holds the receiver's help and about texts as tables of lines and joins each table into one
 * string with CRLF between lines. Each table is a fixed-size std::array, so its declared size is
 * its line count. Lines made only of spaces are kept as written and show as blank lines with
 * indentation. None of the joined strings ends with a line break.
 */
#include "receiver/app/help_texts.h"

#include <array>
#include <string_view>

namespace kal {

namespace {

// More initializers than 52 would not compile, and fewer would be padded with empty lines; the
// tests count 52 lines in the joined text.
constexpr std::array<std::string_view, 52> kHelpLines{{
    "1. Tune to get picture in view window",
    "2. Use fine tune to adjust picture brightness",
    "3. Two frames are displayed at a time to avoid need for frame",
    "    sync",
    "4. Use 'Brightness Adjust' to adjust brightness variation",
    "    across picture",
    "5. Set 'Saturation' to MONO to receive B/W picture only",
    "6. Basic picture is 48 x 48 pixels",
    "  ",
    "7. Sending pictures together with a digital-voice program",
    "    (use only two of its modes):",
    "   ",
    "   a. Transmitting this way needs the transmitter's adaptive",
    "       predistortion switched on",
    "   ",
    "   b. Both stations should set the audio and IF bandwidths to",
    "       maximum settings for transmitting and receiving (3.5 kHz",
    "       or more, if possible).  Both stations should allow time",
    "       for warm-up of the transceivers before transmitting and",
    "       receiving Kalvox",
    "      ",
    "   c. Kalvox requires that both stations are set up with the",
    "       software listed below.  Detailed setup instructions",
    "       are given in the Kalvox documentation provided with",
    "       the software distribution",
    "      ",
    "     Transmitting station: the digital-voice program, the picture",
    "     transmitter and a virtual audio mixer",
    "          ",
    "            1. Virtual audio mixer: its two fader gain sliders set",
    "               the level of the picture signal against the",
    "               digital voice (picture signal TX LEVEL 1, digital",
    "               voice TX LEVEL 2)",
    "          ",
    "           Motherboard sound card: Windows Control Panel",
    "            (Sound)",
    "            2. Recording: Sets microphone level fed to the voice encoder",
    "            3. Playback: Sets TX output power level (TX LEVEL 3)",
    "          ",
    "           USB Sound Card: Windows Control Panel (Sound)",
    "            4. Recording: Sets RX audio level fed to the voice decoder",
    "            5. Playback: Sets the voice program's speaker volume",
    "     ",
    "     Receiving station: this receiver and an audio tuning program",
    "          ",
    "            USB sound card: Windows Control Panel (Sound)",
    "            Recording: Sets RX audio level fed to this receiver",
    "            and to the audio tuning program",
    "           ",
    "           Set the receive tuning of the transceiver so that the",
    "           AFC readout of the audio tuning program shows 2.175 kHz",
    "           with its AFC locked to the sub-carrier B58",
}};

// The empty entries become blank lines that separate the paragraphs.
constexpr std::array<std::string_view, 6> kAboutLines{{
    "Multicarrier NBTV receiver, 48x48 pixels at 0.9fps",
    "",
    "First version by the original author of the receiver, December 2004",
    "",
    "Modifications of this version by the Kalvox developers",
    "This version: April 2019",
}};

// CRLF goes before every line except the first, so the text neither starts nor ends with a break,
// and an empty table would give an empty string.
template <std::size_t N>
std::string joinLines(const std::array<std::string_view, N>& lines) {
  std::string text;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

}  // namespace

// Line breaks are CRLF pairs, not single newlines.
std::string helpText() { return joinLines(kHelpLines); }

std::string aboutText() { return joinLines(kAboutLines); }

namespace {

// Thirty lines; the escaped quotes show as plain double quotes in the text.
constexpr std::array<std::string_view, 30> kLinuxHelpLines{{
    "1. Choose the input: press \"Input...\" and pick the sound card the",
    "    radio's audio comes in on (a USB sound card or interface box,",
    "    or the computer's line input). \"kalvue --list-devices\" lists",
    "    the inputs, \"kalvue --device NAME\" starts with one.",
    "  ",
    "2. Set the level in the sound server's mixer: \"&Adjust input\"",
    "    opens pavucontrol's recording tab (install the package",
    "    pavucontrol). Set the input so the loudest signal stays well",
    "    below full scale; the receiver measures phase, not amplitude,",
    "    so the level matters little as long as nothing clips.",
    "    Switch off any noise suppression or echo cancelling",
    "    filter on that input.",
    "  ",
    "3. Radio: upper sideband, the widest receive filter it has,",
    "    noise reduction, noise blanker and automatic notch off.",
    "  ",
    "4. Tune: move the fine and coarse tune sliders until black looks",
    "    black and the colour bars look right. A double click on the",
    "    Hz label (or on a slider's caption) puts the tuning back",
    "    to exactly 0 Hz.",
    "  ",
    "5. The waterfall shows the carriers between 375 Hz and 3.5 kHz",
    "    where they arrive; auto tune finds the offset by itself.",
    "    Both are being added to the receiver: until they are, tune",
    "    by eye as in step 4.",
    "  ",
    "6. Recording: \"Open file\" names a movie file, Start saves the",
    "    received pictures into it; kalshow replays it.",
    "  ",
    "The programs print their problems on the terminal too.",
}};

}  // namespace

// Joins in the same way as joinLines: CRLF between lines and none after the last.
std::string linuxHelpText() {
  std::string text;
  for (std::size_t i = 0; i < kLinuxHelpLines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += kLinuxHelpLines[i];
  }
  return text;
}

}  // namespace kal
