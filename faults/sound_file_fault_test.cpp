// Damaged sound files on the receiver's file input: float samples that are not
// numbers or out of range, and a file cut short inside its data.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "formats/picture_signal.h"
#include "platform/sound_file/sound_file_reader.h"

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

  fs::path dir_;
};

// Samples that are no numbers become silence, out-of-range ones the nearest
// end of the range: no undefined conversion, no wrapped values.
TEST_F(SoundFileFaultTest, FloatSamplesOutsideTheRangeAreLimited) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::string path =
      writeFloatWav("odd.wav", {0.5f, nan, kInf, -kInf, 3.0f, -3.0f, -nan, 0.25f});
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

}  // namespace
}  // namespace kal
