// Damaged sound files on the receiver's file input: float samples that are not
// numbers or out of range, and a file cut short inside its data.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "formats/picture_signal.h"
#include "platform/sound_file/sound_file_reader.h"
#include "platform/sound_file/sound_file_writer.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

class SoundFileFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kal_sound_fault_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string writeFloatWav(const char* name, const std::vector<float>& samples) {
    const std::string path = (dir_ / name).string();
    SF_INFO info{};
    info.samplerate = kRxSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr);
    sf_command(f, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
    sf_write_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
    return path;
  }

  // A mono file of 16-bit samples in the given container and rate.
  std::string writeShortFile(const std::string& name, int format, int rate, std::size_t count) {
    const std::string path = (dir_ / name).string();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr);
    const std::vector<short> samples(count, 1000);
    sf_write_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
    return path;
  }

  fs::path dir_;
};

// Samples that are no numbers become silence, out-of-range ones the nearest
// end of the range: no undefined conversion, no wrapped values.
TEST_F(SoundFileFaultTest, FloatSamplesOutsideTheRangeAreLimited) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::string path = writeFloatWav("odd.wav", {0.5f, nan, kInf, -kInf, 3.0f, -3.0f, -nan, 0.25f});
  SoundFileReader reader(path, kRxSampleRate);
  const std::vector<std::int16_t> samples = reader.readAll();
  const std::vector<std::int16_t> expected = {16384, 0, 32767, -32768, 32767, -32768, 0, 8192};
  EXPECT_EQ(samples, expected);
}

// A file cut inside its sample data gives the samples that are there.
TEST_F(SoundFileFaultTest, CutFileGivesWhatItHolds) {
  std::vector<float> ramp(4000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 100) / 200.0f;
  const std::string path = writeFloatWav("cut.wav", ramp);
  const auto full = fs::file_size(path);
  fs::resize_file(path, full - 2 * 4000 - 2);  // half the samples gone, the last one torn
  SoundFileReader reader(path, kRxSampleRate);
  const std::vector<std::int16_t> samples = reader.readAll();
  ASSERT_GE(samples.size(), 1999u);
  ASSERT_LE(samples.size(), 2000u);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(samples[i], static_cast<std::int16_t>(std::lround(ramp[i] * 32768.0))) << i;
  }
}

// A header that claims far more samples than the file holds (here a FLAC
// stream header saying 2^36 - 1) must not make the reader set aside memory for
// them: the samples that are there are read.
TEST_F(SoundFileFaultTest, LengthClaimedByTheHeaderIsOnlyAHint) {
  const std::string path = writeShortFile("claims.flac", SF_FORMAT_FLAC, kRxSampleRate, 1024);
  {
    // The stream header's 36-bit sample count: the low 4 bits of byte 21 and
    // bytes 22..25 of the file.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    char b = 0;
    f.seekg(21);
    f.get(b);
    f.seekp(21);
    f.put(static_cast<char>(b | 0x0F));
    for (int i = 0; i < 4; ++i) f.put(static_cast<char>(0xFF));
  }
  SoundFileReader reader(path, kRxSampleRate);
  EXPECT_GT(reader.fileFrames(), std::int64_t{1} << 35);  // the claim
  const std::vector<std::int16_t> samples = reader.readAll();
  EXPECT_LE(samples.size(), 1024u);
}

// Rates far below any sound (a damaged header) are refused with a reason
// instead of being converted into thousands of times as many samples.
TEST_F(SoundFileFaultTest, RateFarBelowAnySoundIsRefused) {
  for (const int rate : {1, 2, 999}) {
    const std::string path = writeShortFile("rate" + std::to_string(rate) + ".wav", SF_FORMAT_WAV, rate, 2000);
    try {
      SoundFileReader reader(path, kRxSampleRate);
      ADD_FAILURE() << rate << " samples/s accepted";
    } catch (const SoundFileError& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(rate)), std::string::npos) << e.what();
    }
  }
}

// A WAV header counts bytes in 32 bits: a file told to hold more than 4 GB
// is written as RF64, whose sizes are 64-bit, and reads back sample for sample.
TEST_F(SoundFileFaultTest, MoreThanFourGigabytesAreWrittenAsRf64) {
  const std::string path = (dir_ / "long.wav").string();
  const std::int64_t fiveGigabytes = std::int64_t{5} << 29;  // samples of 2 bytes
  SoundFileWriter writer(path, kTxSampleRate, kTxSampleRate, fiveGigabytes);
  const std::vector<std::int16_t> samples = {1, -2, 300, -32768, 32767};
  writer.write(samples);
  writer.commit();
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  sf_close(f);
  EXPECT_EQ(info.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
  EXPECT_EQ(SoundFileReader(path, kTxSampleRate).readAll(), samples);
}

}  // namespace
}  // namespace kal
