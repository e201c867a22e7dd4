/*
 * Tests SoundFileReader, SoundFileWriter and Resampler on WAV files that each test writes into its
 * own fresh temporary folder. The fixture writes inputs with libsndfile directly, so reading is
 * checked against files the reader's code did not make. Noise checks exact delivery, with both
 * int16 extremes forced in. Tones check resampled length and shape against an ideal tone generated
 * at the output rate. Writer tests read their output back through libsndfile or the reader.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>

#include "platform/sound_file/resampler.h"
#include "platform/sound_file/sound_file_reader.h"
#include "platform/sound_file/sound_file_writer.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

class SoundFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a mutable string; each test
    // gets its own folder.
    std::string pattern = (fs::temp_directory_path() / "kal_sound_file_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // This also removes a folder that a test created as a bad file.
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Writes interleaved 16-bit frames with libsndfile directly.
  std::string writeRaw(const std::string& name, int rate, int channels, int subtype,
                       const std::vector<short>& interleaved) const {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* f = sf_open(path(name).c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr);
    // Frames are samples divided by channels, so any trailing partial frame is dropped.
    const auto frames = static_cast<sf_count_t>(interleaved.size() / channels);
    if (subtype == SF_FORMAT_FLOAT) {  // float files hold -1..1
      std::vector<float> v(interleaved.begin(), interleaved.end());
      // Dividing by 32768 gives the reader values whose multiplication by 32768 restores each
      // sample exactly, -32768 included.
      for (float& x : v) x /= 32768.0f;
      sf_writef_float(f, v.data(), frames);
    } else {
      sf_writef_short(f, interleaved.data(), frames);
    }
    sf_close(f);
    return path(name);
  }

  fs::path dir_;
};

std::vector<short> noise(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> dist(-32768, 32767);
  std::vector<short> v(n);
  for (auto& s : v) s = static_cast<short>(dist(gen));
  // The first two samples are forced to the int16 extremes so that both ends of the range are
  // checked.
  v[0] = -32768;
  v[1] = 32767;
  return v;
}

std::vector<short> tone(std::size_t n, double rate, double hz, double amplitude) {
  std::vector<short> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    v[i] = static_cast<short>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate)));
  }
  return v;
}

TEST_F(SoundFileTest, SameRateSixteenBitIsDeliveredUnchangedInAnyChunking) {
  const auto samples = noise(30001, 1);
  SoundFileReader reader(writeRaw("a.wav", 9600, 1, SF_FORMAT_PCM_16, samples), 9600);
  std::vector<std::int16_t> got;
  // 977 divides neither 30001 nor the reader's 8192-frame chunks, so reads straddle refill
  // boundaries and end on a short read.
  std::int16_t buf[977];
  while (const std::size_t n = reader.read(buf, std::size(buf))) got.insert(got.end(), buf, buf + n);
  EXPECT_EQ(got, std::vector<std::int16_t>(samples.begin(), samples.end()));
}

TEST_F(SoundFileTest, FirstChannelOfSeveralIsTaken) {
  // Stereo 16-bit and stereo float at the same rate: channel 0 comes out exactly.
  const auto left = noise(5000, 2);
  std::vector<short> stereo;
  for (short s : left) {
    stereo.push_back(s);
    // The second channel is the bitwise complement of the first, so taking the wrong channel
    // cannot match.
    stereo.push_back(static_cast<short>(~s));
  }
  // 16-bit takes the short de-interleave path, while FLOAT and PCM_24 go through the float
  // conversion.
  for (int subtype : {SF_FORMAT_PCM_16, SF_FORMAT_FLOAT, SF_FORMAT_PCM_24}) {
    SCOPED_TRACE(subtype);
    SoundFileReader reader(writeRaw("s.wav", 48000, 2, subtype, stereo), 48000);
    EXPECT_EQ(reader.channels(), 2);
    EXPECT_EQ(reader.readAll(), std::vector<std::int16_t>(left.begin(), left.end()));
  }
}

TEST_F(SoundFileTest, ResampledLengthAndToneSurvive) {
  // One picture period at 48000 becomes one capture buffer at 9600, the tone intact.
  const double hz = 1234.5;
  // 61440 / 5 = 12288, so expectedSamples is exact after rounding.
  const auto in = tone(61440, 48000, hz, 12000);
  SoundFileReader reader(writeRaw("t.wav", 48000, 1, SF_FORMAT_PCM_16, in), 9600);
  EXPECT_EQ(reader.expectedSamples(), 12288);
  const auto out = reader.readAll();
  ASSERT_EQ(out.size(), 12288u);
  const auto ideal = tone(12288, 9600, hz, 12000);
  int worst = 0;
  // The 200 samples at each end are skipped, where the filter sees only part of its window.
  for (std::size_t i = 200; i < out.size() - 200; ++i) worst = std::max(worst, std::abs(out[i] - ideal[i]));
  EXPECT_LE(worst, 4);
}

TEST_F(SoundFileTest, ResamplerGivesTheSameOutputWhateverTheChunks) {
  const auto in = noise(20000, 3);
  Resampler whole(48000, 9600);
  std::vector<std::int16_t> a;
  whole.process(std::vector<std::int16_t>(in.begin(), in.end()), a);
  whole.finish(a);
  Resampler pieces(48000, 9600);
  std::vector<std::int16_t> b;
  // The step runs 1, 4, 13, 40, 121, ..., wrapping through mod 1999 plus one, so the chunk sizes
  // are irregular and lie between 1 and 1999.
  for (std::size_t pos = 0, step = 1; pos < in.size(); pos += step, step = step * 3 % 1999 + 1) {
    const std::size_t n = std::min(step, in.size() - pos);
    pieces.process(std::span<const std::int16_t>(reinterpret_cast<const std::int16_t*>(in.data()) + pos, n), b);
  }
  pieces.finish(b);
  // 20000 / 5 = 4000: after finish the output length matches the rate ratio exactly.
  EXPECT_EQ(a.size(), 4000u);
  EXPECT_EQ(a, b);
}

TEST_F(SoundFileTest, BadFilesGiveAClearReason) {
  std::ofstream(path("text.wav")) << "this is not a sound file at all, just some words\n";
  std::ofstream(path("empty.wav")).close();
  // This is a valid WAV header with no frames, which must fail as "holds no samples" rather than
  // as an unreadable file.
  writeRaw("noframes.wav", 9600, 1, SF_FORMAT_PCM_16, {});
  fs::create_directory(path("folder.wav"));
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {"missing.wav", "No such file"}, {"text.wav", "not a sound file"}, {"empty.wav", "empty"},
      {"noframes.wav", "no samples"},  {"folder.wav", "folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Every case must throw in the constructor; a reader that opens is a failure.
      SoundFileReader reader(path(c.name), 9600);
      ADD_FAILURE() << "opened";
    } catch (const SoundFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST_F(SoundFileTest, WriterResamplesAndAppearsOnlyOnCommit) {
  const auto in = tone(61440, 48000, 1000, 8000);
  {
    SoundFileWriter writer(path("out.wav"), 48000, 9600);
    writer.write(std::vector<std::int16_t>(in.begin(), in.end()));
    // Before commit the target name does not exist yet.
    EXPECT_FALSE(fs::exists(path("out.wav")));
  }  // destroyed without commit: nothing left behind
  // Destruction without commit leaves the folder completely empty.
  EXPECT_TRUE(fs::is_empty(dir_));

  SoundFileWriter writer(path("out.wav"), 48000, 9600);
  writer.write(std::vector<std::int16_t>(in.begin(), in.end()));
  writer.commit();
  SF_INFO info{};
  SNDFILE* f = sf_open(path("out.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  sf_close(f);
  EXPECT_EQ(info.samplerate, 9600);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // 61440 inputs at 48000 become 12288 frames at 9600 once commit flushes the resampler.
  EXPECT_EQ(info.frames, 12288);
  // Exactly one entry means nothing besides out.wav is left after commit.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  // A missing parent folder already fails in the constructor, as SoundFileError.
  EXPECT_THROW(SoundFileWriter(path("no/such/folder.wav"), 48000, 48000), SoundFileError);
}

TEST_F(SoundFileTest, WriterAtTheSameRateKeepsEverySample) {
  const auto in = noise(10000, 4);
  SoundFileWriter writer(path("same.wav"), 48000, 48000);
  // The silence goes through the same write path ahead of the noise, so the file starts with five
  // zeros.
  writer.writeSilence(5);
  writer.write(std::vector<std::int16_t>(in.begin(), in.end()));
  writer.commit();
  // Reading back at the file's own rate is a 16-bit mono file at the same rate, delivered sample
  // for sample.
  auto got = SoundFileReader(path("same.wav"), 48000).readAll();
  ASSERT_EQ(got.size(), in.size() + 5);
  EXPECT_EQ(std::vector<std::int16_t>(got.begin(), got.begin() + 5), std::vector<std::int16_t>(5, 0));
  EXPECT_EQ(std::vector<std::int16_t>(got.begin() + 5, got.end()), std::vector<std::int16_t>(in.begin(), in.end()));
}

}  // namespace
}  // namespace kal
