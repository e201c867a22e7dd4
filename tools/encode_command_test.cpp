// kalvox encode and testcard, run as the built program.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formats/picture_signal.h"
#include "platform/sound_file/sound_file_reader.h"
#include "tools/picture_bitmap.h"
#include "tools/plain_png_bitmap.h"
#include "transmitter/signal/modulator.h"

#include "tools/kalvox_command_test.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

// Adds two helpers to the command fixture: one writes test pictures and one reads the header of a
// written sound file. All paths lie in the per-test folder dir_.
class EncodeCommandTest : public KalvoxCommandTest {
 protected:
  // A binary PPM of width x height from a pixel function giving r, g, b.
  template <class F>
  std::string writePpm(const std::string& name, int width, int height, F pixel) const {
    // The stream is binary, so pixel bytes are written unchanged. The file is P6, then width,
    // height and a maximum value of 255, then one r, g, b byte triple per pixel, with rows from
    // the top.
    std::ofstream out(path(name), std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const auto [r, g, b] = pixel(x, y);
        out.put(static_cast<char>(r)).put(static_cast<char>(g)).put(static_cast<char>(b));
      }
    }
    return path(name);
  }

  // Opens the file only for the header fields libsndfile reports, and closes it at once.
  static SF_INFO info(const std::string& file) {
    SF_INFO i{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &i);
    if (f) sf_close(f);
    return i;
  }
};

TEST_F(EncodeCommandTest, TestCardEncodesToWholePicturePeriods) {
  ASSERT_EQ(kalvox("testcard '" + path("card.png") + "'"), 0) << lastError_;
  const struct {
    std::string options;
    int rate;
    int periods;
  } cases[] = {
      {"--lead 0", 48000, 1},
      {"--lead 1 --repeat 4", 48000, 5},
      {"--rate 9600 --repeat 2", 9600, 2},
  };
  // The lead counts as whole periods added to the repeats. --lead 0 gives 1, --lead 1 --repeat 4
  // gives 1 + 4 = 5, and --repeat 2 alone gives 2, so no lead is expected without --lead.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string out = path("card.wav");
    ASSERT_EQ(kalvox("encode '" + path("card.png") + "' -o '" + out + "' " + c.options), 0) << lastError_;
    const SF_INFO i = info(out);
    EXPECT_EQ(i.samplerate, c.rate);
    EXPECT_EQ(i.channels, 1);
    EXPECT_EQ(i.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // The frame count scales with the output rate: at 9600 Hz, two periods hold 2 *
    // kTxSamplesPerPicture * 9600 / kTxSampleRate frames. The product is taken in sf_count_t
    // before the division.
    EXPECT_EQ(i.frames, static_cast<sf_count_t>(c.periods) * kTxSamplesPerPicture * c.rate / kTxSampleRate);
  }
}

TEST_F(EncodeCommandTest, PicturesAreSentAsTheTransmitterGrabsThem) {
  // A 96 x 128 picture goes in as it stands; a 160 x 128 one is the picture
  // area, of which columns 32..127 are sent. Both give the modulator's output
  // for the capture bitmap (bottom-up rows of blue, green, red).
  std::mt19937 gen(5);
  // Seed 5 gives the same random source on every run.
  std::vector<std::uint8_t> rgb(kSourceWidth * kSourceHeight * 3);
  for (auto& v : rgb) v = static_cast<std::uint8_t>(gen());
  auto source = [&](int x, int y) {
    const std::uint8_t* p = &rgb[(y * kSourceWidth + x) * 3];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const std::string small = writePpm("small.ppm", 96, 128, source);
  const std::string area = writePpm("area.ppm", 160, 128, [&](int x, int y) {
    // Outside columns 32..127 the pixels are random red with no green and full blue, so any of
    // them reaching the signal would change it.
    return x >= 32 && x < 128 ? source(x - 32, y) : std::array<int, 3>{int(gen() % 256), 0, 255};
  });

  std::vector<std::uint8_t> bitmap(kCaptureBitmapBytes);
  for (int y = 0; y < kSourceHeight; ++y) {
    for (int x = 0; x < kSourceWidth; ++x) {
      const auto [r, g, b] = source(x, y);
      // Source row y lands at bitmap row kSourceHeight - 1 - y, so the top row (y = 0) becomes the
      // last bitmap row.
      std::uint8_t* p = &bitmap[(kSourceHeight - 1 - y) * kCaptureRowBytes + 3 * x];
      p[0] = static_cast<std::uint8_t>(b), p[1] = static_cast<std::uint8_t>(g), p[2] = static_cast<std::uint8_t>(r);
    }
  }
  // The expected signal comes straight from modulate rather than through kalvox, so the command is
  // checked against the modulator itself.
  std::vector<std::int16_t> expected(kTxSamplesPerPicture);
  modulate(std::span<const std::uint8_t, kCaptureBitmapBytes>(bitmap.data(), bitmap.size()),
           std::span<std::int16_t, kTxSamplesPerPicture>(expected.data(), expected.size()));

  for (const std::string& picture : {small, area}) {
    SCOPED_TRACE(picture);
    ASSERT_EQ(kalvox("encode '" + picture + "' -o '" + path("p.wav") + "'"), 0) << lastError_;
    EXPECT_EQ(SoundFileReader(path("p.wav"), kTxSampleRate).readAll(), expected);
  }
}

TEST_F(EncodeCommandTest, ManyPicturesComeInOrderAfterTheLead) {
  // More pictures than the writer gathers at once, and not a multiple of it.
  std::vector<std::string> files;
  std::vector<std::vector<std::int16_t>> periods;
  const std::vector<std::string> names = {"landscape", "portrait", "bars", "shapes"};
  for (const std::string& name : names) {
    ASSERT_EQ(kalvox("testpicture " + name + " '" + path(name + ".png") + "'"), 0) << lastError_;
  }
  std::string pictures;
  // The eleven entries cycle through the four names by i % 4 (landscape, portrait, bars, shapes,
  // landscape, ...), which gives an odd count.
  for (int i = 0; i < 11; ++i) {
    files.push_back(path(names[i % names.size()] + ".png"));
    pictures += "'" + files.back() + "' ";
    // The expected periods come from plainPngBitmap, so the pictures testpicture writes must read
    // as plain PNG.
    const auto bitmap = plainPngBitmap(files.back());
    ASSERT_TRUE(bitmap);
    periods.emplace_back();
    modulateBitmap(*bitmap, periods.back());
  }
  for (const int repeat : {1, 2}) {
    SCOPED_TRACE(repeat);
    // With --lead 1 the file starts with one period of zero samples. With repeat 2 there are 1 +
    // 22 periods in all.
    std::vector<std::int16_t> expected(kTxSamplesPerPicture, 0);  // the lead
    for (int r = 0; r < repeat; ++r) {
      for (const auto& period : periods) expected.insert(expected.end(), period.begin(), period.end());
    }
    // many.wav is a relative path; kalvox() runs the command inside dir_, so the file lands at
    // path("many.wav").
    ASSERT_EQ(kalvox("encode " + pictures + "-o many.wav --lead 1 --repeat " + std::to_string(repeat)), 0)
        << lastError_;
    EXPECT_EQ(SoundFileReader(path("many.wav"), kTxSampleRate).readAll(), expected);
  }
}

// kalvox() deletes its .stdout and .stderr captures before it returns. After each failed run, the
// folder must therefore hold only the two inputs, with no out.wav and nothing else left behind.
TEST_F(EncodeCommandTest, BadInputGivesOneLineAndNoFile) {
  const std::string card = path("card.ppm");
  writePpm("card.ppm", 96, 128, [](int, int) { return std::array<int, 3>{1, 2, 3}; });
  std::ofstream(path("words.png")) << "not a picture\n";
  const std::string out = path("out.wav");
  // Each case names the text its error must contain: a missing picture, a .png holding text,
  // --speed, a --rate of 44100, an output in a missing folder, and an output that is the test
  // folder itself, named by its last component.
  const struct {
    std::string args;
    std::string named;
  } cases[] = {
      {"'" + path("missing.png") + "' -o '" + out + "'", "missing.png"},
      {"'" + card + "' '" + path("words.png") + "' -o '" + out + "'", "words.png"},
      {"'" + card + "' -o '" + out + "' --speed 3", "--speed"},
      {"'" + card + "' -o '" + out + "' --rate 44100", "--rate"},
      {"'" + card + "' -o '" + path("no/such/folder/out.wav") + "'", "out.wav"},
      {"'" + card + "' -o '" + dir_.string() + "'", dir_.filename().string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(kalvox("encode " + c.args), 2);
    // rfind from position 0 checks only the prefix, and the newline count below then requires the
    // whole message to be exactly one line.
    EXPECT_EQ(lastError_.rfind("kalvox encode: ", 0), 0u) << lastError_;
    EXPECT_NE(lastError_.find(c.named), std::string::npos) << lastError_;
    EXPECT_EQ(std::count(lastError_.begin(), lastError_.end(), '\n'), 1) << lastError_;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"card.ppm", "words.png"}));
  }
}

}  // namespace
}  // namespace kal
