/*
 * Turns the channel command's options into channel::ChannelSettings, checking each value against
 * fixed limits, and separately checks finished settings against an input's sample rate.
 * channelSettingsFromArgs expects a ParsedArgs built with channelOptionDefs and reports every
 * refusal through cli::fail, so the CommandError names the option. checkChannelSettingsForRate can
 * only run later, once the caller knows the input's sample rate.
 */
#include "tools/channel_options.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/options/strict_number.h"

namespace kal {

using cli::fail;

namespace {

constexpr double kMaxShiftHz = 1000.0;
constexpr double kMaxDriftHzPerSecond = 10.0;
constexpr double kMaxClockPpm = 10000.0;
constexpr double kMinSnrDb = -30.0, kMaxSnrDb = 100.0;

// A decimal number of Hz (no sign): the part of "LO-HI" on one side.
double bandEdge(const std::string& text, const std::string& whole) {
  // The minus check also refuses text such as "-0", which would parse to 0 and fall inside [0,
  // max]. Because of the ||, text[0] is read only after a successful parse.
  const auto v = parseRealNumber(text, 0.0, std::numeric_limits<double>::max());
  if (!v || text[0] == '-') fail("--band", "expects LO-HI in Hz, such as 100-3600, not '" + whole + "'");
  return *v;
}

std::string hz(double v) {
  std::string s = std::to_string(v);
  // std::to_string gives six decimals, so trailing zeros are cut. For example, 12.5 gives
  // "12.500000", then "12.5 Hz", and 1500 gives "1500.", then "1500 Hz".
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s + " Hz";
}

}  // namespace

const std::vector<cli::OptionDef>& channelOptionDefs() {
  static const std::vector<cli::OptionDef> options = {
      {"--snr", "", true},    {"--shift", "", true}, {"--drift", "", true}, {"--clock-ppm", "", true},
      {"--fading", "", true}, {"--seed", "", true},  {"--band", "", true}};
  return options;
}

channel::ChannelSettings channelSettingsFromArgs(const cli::ParsedArgs& args) {
  channel::ChannelSettings s;
  const auto snr = args.value("--snr");
  // Only --snr and --shift must be given; --drift and --clock-ppm fall back to 0 and --seed to 1.
  // With "none", snrDb keeps the value ChannelSettings gives it.
  if (!snr) fail("--snr", "missing: give the signal-to-noise ratio in dB (or 'none')");
  if (*snr != "none") s.snrDb = args.doubleValue("--snr", 0, kMinSnrDb, kMaxSnrDb);
  if (!args.value("--shift")) fail("--shift", "missing: give the frequency shift in Hz (0 for none)");
  s.shiftHz = args.doubleValue("--shift", 0, -kMaxShiftHz, kMaxShiftHz);
  s.driftHzPerSecond = args.doubleValue("--drift", 0, -kMaxDriftHzPerSecond, kMaxDriftHzPerSecond);
  s.clockPpm = args.doubleValue("--clock-ppm", 0, -kMaxClockPpm, kMaxClockPpm);
  if (const auto fading = args.value("--fading")) {
    const auto f = channel::fadingByName(*fading);
    if (!f) fail("--fading", "expects none, good, moderate or poor, not '" + *fading + "'");
    s.fading = *f;
  }
  s.seed = static_cast<std::uint64_t>(args.intValue("--seed", 1, 0, std::numeric_limits<long>::max()));
  if (const auto band = args.value("--band")) {
    // The split is at the first dash. "100-3600" gives 100 and 3600, while "100--5" gives a high
    // edge of "-5", which bandEdge refuses.
    const auto dash = band->find('-');
    if (dash == std::string::npos) fail("--band", "expects LO-HI in Hz, such as 100-3600, not '" + *band + "'");
    s.bandLowHz = bandEdge(band->substr(0, dash), *band);
    s.bandHighHz = bandEdge(band->substr(dash + 1), *band);
    // Equal edges such as "500-500" are refused as well.
    if (!(s.bandLowHz < s.bandHighHz)) fail("--band", "the low edge must be below the high edge, not '" + *band + "'");
  }
  return s;
}

void checkChannelSettingsForRate(const channel::ChannelSettings& s, int sampleRate) {
  const double nyquist = sampleRate / 2.0;
  // The negated comparison makes a value equal to the limit fail. At 8000 samples per second the
  // limit is 4000 Hz, so a shift of 4000 is refused but 3999 passes.
  if (!(std::abs(s.shiftHz) < nyquist)) {
    fail("--shift", hz(s.shiftHz) + " is not below half the input's sample rate (" + hz(nyquist) + ")");
  }
  if (!(s.bandLowHz < nyquist)) {
    fail("--band",
         "the low edge " + hz(s.bandLowHz) + " is not below half the input's sample rate (" + hz(nyquist) + ")");
  }
}

}  // namespace kal
