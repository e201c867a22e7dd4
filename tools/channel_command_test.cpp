// kalvox channel, run as the built program: the output file, repeatability
// and bad options.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sound_file/sound_file_reader.h"
#include "platform/sound_file/sound_file_writer.h"

#include "tools/kalvox_command_test.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

class ChannelCommandTest : public KalvoxCommandTest {
 protected:
  // A tone of `hz` for `seconds` at `rate`, as a 16-bit WAV file.
  std::string writeTone(const std::string& name, int rate, double hz, double seconds) const {
    // The length is truncated to whole samples, so 3.0 s at 9600 samples/s gives exactly 28800.
    std::vector<std::int16_t> s(static_cast<std::size_t>(rate * seconds));
    for (std::size_t n = 0; n < s.size(); ++n) {
      // An amplitude of 8000 leaves room below 16-bit full scale for added noise and fading.
      s[n] = static_cast<std::int16_t>(std::lround(8000 * std::sin(2 * std::numbers::pi * hz * n / rate)));
    }
    SoundFileWriter writer(path(name), rate, rate);
    writer.write(s);
    writer.commit();
    return path(name);
  }

  // The file is opened first at 48000 only to learn its rate, then reopened at that rate so the
  // samples come back unconverted.
  static std::vector<std::int16_t> read(const std::string& file, int* rate) {
    const int own = SoundFileReader(file, 48000).fileRate();
    if (rate) *rate = own;
    SoundFileReader reader(file, own);
    return reader.readAll();
  }
};

// Rising zero crossings per second over the middle of the sound.
double frequency(const std::vector<std::int16_t>& s, int rate) {
  // Only the middle eight tenths are measured, skipping the ends where the channel's filters start
  // and stop.
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t n = s.size() / 10; n + 1 < s.size() - s.size() / 10; ++n) {
    if (s[n] < 0 && s[n + 1] >= 0) {
      // Linear interpolation between the two samples around the crossing. With s[n] = -100 and
      // s[n+1] = 300, t = n + 0.25.
      const double t = n + double(s[n]) / (s[n] - s[n + 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  // There are crossings - 1 whole periods between the first and last crossing. A 1000 Hz tone
  // shifted by -62.5 Hz should give 937.5.
  return (crossings - 1) * rate / (last - first);
}

TEST_F(ChannelCommandTest, WritesTheShiftedSoundAtTheInputRate) {
  // Both a common sound card rate and a low rate are tested, since the channel works at the
  // input's own rate.
  for (const int rate : {48000, 9600}) {
    writeTone("in.wav", rate, 1000, 3.0);
    ASSERT_EQ(kalvox("channel in.wav out.wav --snr none --shift -62.5"), 0) << lastError_;
    int outRate = 0;
    const std::vector<std::int16_t> out = read(path("out.wav"), &outRate);
    EXPECT_EQ(outRate, rate);
    EXPECT_EQ(out.size(), std::size_t(3 * rate));
    EXPECT_NEAR(frequency(out, rate), 937.5, 0.05) << rate;
  }
}

TEST_F(ChannelCommandTest, SameSeedSameBytes) {
  writeTone("in.wav", 9600, 1200, 3.0);
  const std::string options = " --snr 6 --shift 40 --drift 0.2 --clock-ppm -800 --fading poor";
  ASSERT_EQ(kalvox("channel in.wav a.wav --seed 5" + options), 0) << lastError_;
  ASSERT_EQ(kalvox("channel in.wav b.wav --seed 5" + options), 0) << lastError_;
  ASSERT_EQ(kalvox("channel in.wav c.wav --seed 6" + options), 0) << lastError_;
  // Equal seeds must give byte-identical files, and another seed must change them, even with
  // noise, drift and fading all active.
  EXPECT_EQ(slurp(path("a.wav")), slurp(path("b.wav")));
  EXPECT_NE(slurp(path("a.wav")), slurp(path("c.wav")));
  // The sending card 800 ppm slow: 28800 / 0.9992 samples.
  EXPECT_NEAR(double(read(path("a.wav"), nullptr).size()), 28800 / 0.9992, 2.0);
}

TEST_F(ChannelCommandTest, BadInputGivesOneLineAndNoOutput) {
  writeTone("in.wav", 9600, 1000, 1.0);
  // At 1200 samples/s, half the rate is 600 Hz, so the 600 Hz shift case fails on the rate check,
  // not the range check.
  writeTone("slow.wav", 1200, 100, 1.0);
  { std::ofstream(path("text.wav")) << "not a sound"; }
  fs::create_directory(path("folder"));
  // A FIFO exercises the refusal of outputs that exist but are not regular files.
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  const struct {
    std::string args;
    std::string expected;  // part of the message
  } cases[] = {
      {"channel in.wav out.wav --shift 10", "--snr: missing"},
      {"channel in.wav out.wav --snr 10", "--shift: missing"},
      {"channel in.wav out.wav --snr ten --shift 0", "--snr: expects a number"},
      {"channel in.wav out.wav --snr 200 --shift 0", "--snr: expects a number"},
      {"channel in.wav out.wav --snr 10 --shift 5000", "--shift: expects a number"},
      {"channel slow.wav out.wav --snr 10 --shift 600", "--shift: 600 Hz is not below half"},
      {"channel in.wav out.wav --snr 10 --shift 0 --drift 20", "--drift: expects a number"},
      {"channel in.wav out.wav --snr 10 --shift 0 --clock-ppm 1e6", "--clock-ppm: expects a number"},
      {"channel in.wav out.wav --snr 10 --shift 0 --clock-ppm nan", "--clock-ppm: expects a number"},
      {"channel in.wav out.wav --snr 10 --shift 0 --fading bad", "--fading: expects none, good"},
      {"channel in.wav out.wav --snr 10 --shift 0 --seed -1", "--seed: expects a whole number"},
      {"channel in.wav out.wav --snr 10 --shift 0 --band 3600-100", "--band: the low edge must be below"},
      {"channel in.wav out.wav --snr 10 --shift 0 --band 100", "--band: expects LO-HI"},
      {"channel in.wav out.wav --snr 10 --shift 0 --band -100-3000", "--band: expects LO-HI"},
      {"channel in.wav out.wav --snr 10 --shift 0 --band 5000-6000", "--band: the low edge 5000 Hz is not below"},
      {"channel in.wav out.wav --snr 10 --shift 0 --speed 2", "--speed: unknown option"},
      {"channel in.wav out.wav --snr 10 --shift", "--shift: needs a value"},
      {"channel in.wav --snr 10 --shift 0", "expects an input and an output"},
      {"channel missing.wav out.wav --snr 10 --shift 0", "missing.wav: No such file"},
      {"channel text.wav out.wav --snr 10 --shift 0", "text.wav: not a sound file"},
      {"channel folder out.wav --snr 10 --shift 0", "folder: is a folder"},
      {"channel in.wav folder --snr 10 --shift 0", "folder: is a folder"},
      {"channel in.wav pipe --snr 10 --shift 0", "pipe: is not a regular file"},
      {"channel in.wav in.wav --snr 10 --shift 0", "in.wav: is the input file"},
      {"channel in.wav no/such/dir/out.wav --snr 10 --shift 0", "no/such/dir/out.wav: cannot create"},
  };
  // The "in.wav in.wav" case must not touch the input. It is compared with this copy after all
  // cases have run.
  const std::string original = slurp(path("in.wav"));
  for (const auto& c : cases) {
    EXPECT_EQ(kalvox(c.args), 2) << c.args;
    EXPECT_NE(lastError_.find("kalvox channel: " + c.expected), std::string::npos) << c.args << "\n" << lastError_;
    // Exactly one newline means the whole error is a single line.
    EXPECT_EQ(std::count(lastError_.begin(), lastError_.end(), '\n'), 1) << c.args << "\n" << lastError_;
    EXPECT_FALSE(fs::exists(path("out.wav"))) << c.args;
  }
  EXPECT_EQ(slurp(path("in.wav")), original);
  std::size_t files = 0;
  // The folder and the FIFO are not regular files, so only the three written inputs should count.
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 3u);  // in.wav, slow.wav, text.wav: no temporary file left
}

// The link must survive as a link, and its target is overwritten. A 1 s input at 9600 gives 9600
// samples, replacing the 0.5 s (4800-sample) tone.
TEST_F(ChannelCommandTest, SymlinkedOutputWritesItsTarget) {
  writeTone("in.wav", 9600, 1000, 1.0);
  writeTone("target.wav", 9600, 500, 0.5);
  fs::create_symlink("target.wav", path("link.wav"));
  ASSERT_EQ(kalvox("channel in.wav link.wav --snr none --shift 0"), 0) << lastError_;
  EXPECT_TRUE(fs::is_symlink(path("link.wav")));
  EXPECT_EQ(read(path("target.wav"), nullptr).size(), 9600u);
}

}  // namespace
}  // namespace kal
