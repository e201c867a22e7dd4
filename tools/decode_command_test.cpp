// kalvox decode as a process: outputs, and bad input giving one line, exit
// status 2 and no files left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sound_file/sound_file_writer.h"
#include "quality/picture_compare.h"
#include "quality/test_pictures.h"
#include "receiver/picture/receiver_chain.h"
#include "transmitter/signal/modulator.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Carriers with slowly changing offsets, so that the bytes vary.
std::vector<std::int16_t> signal(std::size_t count, int rate) {
  // Five carriers at multiples of 37.5 Hz (k = 12 gives 450 Hz), each wobbling by up to 4 Hz at k
  // radians per second. Each has amplitude 2000, so the sum stays within ±10000 and fits in 16
  // bits.
  std::vector<std::int16_t> s(count);
  const double pi = 4.0 * std::atan(1.0);
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / rate;
    double v = 0;
    for (int k : {12, 19, 60, 75, 90}) v += 2000 * std::sin(2 * pi * (37.5 * k + 4 * std::sin(t * k)) * t);
    s[n] = static_cast<std::int16_t>(std::lround(v));
  }
  return s;
}

class DecodeCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name includes the process id, so separate test processes do not share it. It is
    // removed first in case an earlier run left it.
    dir_ = fs::path(::testing::TempDir()) / ("decode_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void writeWav(const std::string& name, const std::vector<std::int16_t>& samples, int rate) {
    SoundFileWriter w((dir_ / name).string(), rate, rate);
    w.write(samples);
    w.commit();
  }
  int run(const std::string& args) {
    // KAL_BIN must name the folder that holds the kalvox program.
    const std::string bin = std::string(std::getenv("KAL_BIN")) + "/kalvox";
    // Runs inside dir_, so relative output names land there. Standard output and error are
    // captured in files, which are removed afterwards so that files() never sees them.
    const std::string cmd = "cd '" + dir_.string() + "' && '" + bin + "' decode " + args + " >stdout.txt 2>stderr.txt";
    const int status = std::system(cmd.c_str());
    out_ = slurp(dir_ / "stdout.txt");
    err_ = slurp(dir_ / "stderr.txt");
    fs::remove(dir_ / "stdout.txt");
    fs::remove(dir_ / "stderr.txt");
    // Gives the exit status, or -1 when the process did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Sorted names of everything below dir_, so listings taken before and after a run can be
  // compared exactly.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  std::string out_, err_;
};

TEST_F(DecodeCommand, WritesTheRecordersMovieAndThePictures) {
  // 2.5 buffers of input give 2 processed buffers; the half buffer is left.
  const auto samples = signal(kCaptureSamples * 5 / 2, kRxSampleRate);
  writeWav("in.wav", samples, kRxSampleRate);
  ASSERT_EQ(run("in.wav --movie out.49 --png last.png --png-dir frames --balance 0"), 0) << err_;
  EXPECT_NE(out_.find("2 buffers"), std::string::npos) << out_;
  // The summary must be exactly one line.
  EXPECT_EQ(std::count(out_.begin(), out_.end(), '\n'), 1);

  // The movie is what the recorder writes with Open and Start save before the
  // first buffer and Close file after the last.
  ReceiverChain chain;
  ReceiverSettings s;
  s.colourBalance = 0;
  chain.applySettings(s);
  // A reference movie is made the same way in-process: Open and Start save, two blocks, then Close
  // file.
  ASSERT_TRUE(chain.recorder().open((dir_ / "reference.49").string()));
  chain.recorder().toggleSaving();
  for (int b = 0; b < 2; ++b) {
    chain.processBlock(
        std::span<const std::int16_t, kCaptureSamples>(samples.data() + b * kCaptureSamples, kCaptureSamples));
  }
  ASSERT_TRUE(chain.recorder().close());
  const std::string movie = slurp(dir_ / "out.49");
  // One frame per processed buffer.
  EXPECT_EQ(movie.size(), 2u * kFrameBytes);
  EXPECT_EQ(movie, slurp(dir_ / "reference.49"));

  // Bytes 1 to 3 of a PNG signature spell PNG.
  EXPECT_EQ(slurp(dir_ / "last.png").substr(1, 3), "PNG");
  EXPECT_TRUE(fs::exists(dir_ / "frames" / "000001.png"));
  EXPECT_TRUE(fs::exists(dir_ / "frames" / "000002.png"));
  EXPECT_FALSE(fs::exists(dir_ / "frames" / "000003.png"));
  // Both files come from the display after the last buffer, so the last numbered picture equals
  // --png.
  EXPECT_EQ(slurp(dir_ / "frames" / "000002.png"), slurp(dir_ / "last.png"));
}

TEST_F(DecodeCommand, ResamplesOtherRatesAndDrawsLarge) {
  // At 48000/s, 15 buffers' worth plus 100 samples resample to 3 buffers plus 20 samples at
  // 9600/s, so exactly 3 buffers are processed.
  writeWav("in48.wav", signal(kCaptureSamples * 5 * 3 + 100, kTxSampleRate), kTxSampleRate);
  ASSERT_EQ(run("in48.wav --large --png big.bmp --noise heavy --hfilter on --vinterp on --half-pixel off"), 0) << err_;
  EXPECT_NE(out_.find("3 buffers"), std::string::npos) << out_;
  // A BMP file starts with BM; the extension alone picks the type.
  EXPECT_EQ(slurp(dir_ / "big.bmp").substr(0, 2), "BM");
}

TEST_F(DecodeCommand, OneBufferIsCountedInTheSingular) {
  writeWav("one.wav", signal(kCaptureSamples, kRxSampleRate), kRxSampleRate);
  ASSERT_EQ(run("one.wav"), 0) << err_;
  EXPECT_NE(out_.find(": 1 buffer ("), std::string::npos) << out_;
}

TEST_F(DecodeCommand, BadInputIsOneLineAndLeavesNothing) {
  // 10 samples past one buffer, so this file is valid and only the options make each case fail.
  writeWav("good.wav", signal(kCaptureSamples + 10, kRxSampleRate), kRxSampleRate);
  writeWav("short.wav", signal(kCaptureSamples - 1, kRxSampleRate), kRxSampleRate);
  std::ofstream(dir_ / "text.wav") << "not a sound file\n";
  std::ofstream(dir_ / "empty.wav");
  const std::string good = slurp(dir_ / "good.wav");
  // Half of a valid file: its header still promises the full length, so it must be reported as
  // truncated.
  std::ofstream(dir_ / "cut.wav", std::ios::binary) << good.substr(0, good.size() / 2);
  std::ofstream(dir_ / "plain-file") << "x";
  const std::vector<std::string> before = files();

  // Every case names outputs, so any file left behind would change the listing.
  const std::string outputs = " --movie o.49 --png o.png --png-dir odir";
  const std::pair<std::string, std::string> cases[] = {
      {"text.wav" + outputs, "text.wav"},
      {"empty.wav" + outputs, "empty.wav"},
      {"cut.wav" + outputs, "truncated"},
      {"short.wav" + outputs, "shorter than one capture buffer"},
      {"missing.wav" + outputs, "missing.wav"},
      {"good.wav --colour 3" + outputs, "--colour"},
      {"good.wav --contrast 257" + outputs, "--contrast"},
      {"good.wav --tune 24.5" + outputs, "--tune"},
      {"good.wav --balance -201" + outputs, "--balance"},
      {"good.wav --noise loud" + outputs, "--noise"},
      {"good.wav --hfilter yes" + outputs, "--hfilter"},
      {"good.wav --movie no/such/dir/o.49 --png o.png", "no/such/dir"},
      {"good.wav --png o.gif --movie o.49", "o.gif"},
      {"good.wav --png-dir plain-file --movie o.49", "plain-file"},
      {"good.wav good.wav", "one input"},
      {"- --pictures pics", "--raw-rate"},
      {"- --raw-rate 0 --pictures pics", "--raw-rate"},
      {"good.wav --raw-rate 9600 --pictures pics", "--raw-rate"},
      {"good.wav --pictures plain-file", "plain-file"},
      {"short.wav --auto-tune --pictures pics", "shorter than one capture buffer"},
  };
  // Every bad case must exit with status 2, give exactly one line on standard error that mentions
  // the expected word, and leave the folder as it was.
  for (const auto& [args, mention] : cases) {
    EXPECT_EQ(run(args), 2) << args;
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << args << ": " << err_;
    EXPECT_NE(err_.find(mention), std::string::npos) << args << ": " << err_;
    EXPECT_EQ(files(), before) << args;
  }
}

// Whole pictures from raw samples on standard input, as a software radio
// writes them: a picture appears for every period, laid out like the sent one.
TEST_F(DecodeCommand, WholePicturesFromAPipe) {
  const std::vector<std::uint8_t> sent = quality::drawTestPicture("landscape");
  // Rows are stored bottom-up and the channels reversed, so a top-down RGB picture becomes the
  // bottom-up BGR layout the modulator takes.
  std::vector<std::uint8_t> bitmap(kCaptureBitmapBytes);
  for (int y = 0; y < kSourceHeight; ++y) {
    for (int x = 0; x < kSourceWidth; ++x) {
      for (int c = 0; c < 3; ++c) {
        bitmap[(kSourceHeight - 1 - y) * kCaptureRowBytes + x * 3 + c] = sent[(y * kSourceWidth + x) * 3 + 2 - c];
      }
    }
  }
  // One picture period at the transmitter rate.
  std::vector<std::int16_t> period(kTxSamplesPerPicture);
  modulate(std::span<const std::uint8_t, kCaptureBitmapBytes>(bitmap.data(), bitmap.size()),
           std::span<std::int16_t, kTxSamplesPerPicture>(period.data(), period.size()));
  {
    std::ofstream raw(dir_ / "radio.raw", std::ios::binary);
    for (int i = 0; i < 4; ++i) {
      // Four periods, each sample written as little-endian signed 16-bit, as --raw-rate expects.
      for (std::int16_t v : period) raw.put(static_cast<char>(v & 0xff)).put(static_cast<char>((v >> 8) & 0xff));
    }
  }
  // The pipe carries 48000/s samples, which are resampled to the receiver rate.
  ASSERT_EQ(run("- --raw-rate 48000 --pictures pics < radio.raw"), 0) << err_;
  EXPECT_NE(out_.find("whole pictures 4"), std::string::npos) << out_;
  const std::string table = slurp(dir_ / "pics" / "pictures.csv");
  EXPECT_EQ(table.substr(0, table.find('\n')), "number,start_s,shift_hz,clock_ppm,quality_db");
  // A header line plus one row for each of the 4 pictures gives 5 newlines.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 5) << table;
  EXPECT_TRUE(fs::exists(dir_ / "pics" / "000004.png"));
  EXPECT_FALSE(fs::exists(dir_ / "pics" / "000005.png"));
}

}  // namespace
}  // namespace kal
