// The whole system on a real audio path: kalcast plays a still picture with the
// caption crawl into a private sound server's null sink, kalvue records the
// sink's monitor from the default input into a movie file, and the frames of
// that file are matched against the pictures kalcast grabbed. The server is
// PulseAudio, or PipeWire with its PulseAudio layer when KAL_SOUND_SERVER is
// "pipewire".
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/movie_reader.h"
#include "receiver/settings.h"
#include "tests/e2e/child_process.h"
#include "tests/e2e/frame_match.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace kal::e2e {
namespace {

constexpr double kRecordSeconds = 15.0;
// kalcast outlasts the recording: its two silent periods come first, and the
// sink's monitor runs about 2.5 s behind.
constexpr double kSendSeconds = 17.0;
constexpr double kPeriodSeconds = double(kTxSamplesPerPicture) / kTxSampleRate;  // 1.28

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool onPath(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// The sound server under test and the programs it needs.
std::string serverKind() {
  const std::string kind = env("KAL_SOUND_SERVER");
  return kind.empty() ? "pulseaudio" : kind;
}

std::vector<const char*> serverTools(const std::string& kind) {
  if (kind == "pipewire") return {"dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse", "pactl"};
  return {"pulseaudio", "pactl"};
}

// The private server of platform/testing/private_pulse.sh, stopped by its pids
// when this object goes, whatever the test's outcome.
class PrivateSoundServer {
 public:
  PrivateSoundServer(const std::string& dir, const std::string& kind)
      : script_(env("KAL_SOURCE") + "/platform/testing/private_pulse.sh"), dir_(dir) {
    running_ = runToEnd({"/bin/bash", script_, "start", dir_, kind}, {}, 30s, &output_) == 0;
  }
  ~PrivateSoundServer() {
    if (running_) runToEnd({"/bin/bash", script_, "stop", dir_}, {}, 30s, nullptr);
  }
  bool running() const { return running_; }
  const std::string& output() const { return output_; }
  // What a client needs to reach the server, as the script says.
  std::vector<std::string> clientEnv() const {
    std::string lines;
    runToEnd({"/bin/bash", script_, "env", dir_}, {}, 30s, &lines);
    std::vector<std::string> vars;
    std::size_t start = 0;
    for (std::size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
      if (end > start) vars.push_back(lines.substr(start, end - start));
    }
    return vars;
  }

 private:
  std::string script_, dir_, output_;
  bool running_ = false;
};

std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

SentLuma lumaOf(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB888);
  std::vector<std::uint8_t> rgb(kSourceWidth * kSourceHeight * 3);
  for (int y = 0; y < kSourceHeight; ++y)
    std::copy_n(image.constScanLine(y), kSourceWidth * 3, rgb.begin() + y * kSourceWidth * 3);
  return sentLuma(rgb);
}

std::vector<SentLuma> loadGrabs(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("grab-")) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<SentLuma> sent;
  for (const fs::path& file : files) {
    const QImage image(QString::fromStdString(file.string()));
    if (image.width() != kSourceWidth || image.height() != kSourceHeight) break;
    sent.push_back(lumaOf(image));
  }
  return sent;
}

class SoundServerLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : serverTools(serverKind()))
      if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
    bin_ = env("KAL_BIN");
    ASSERT_FALSE(bin_.empty()) << "KAL_BIN is not set";
    for (const char* program : {"kalcast", "kalvue", "kalvox"})
      ASSERT_TRUE(fs::exists(bin_ + "/" + program)) << program << " is not built in " << bin_;
    // A short path: the server's socket lives in it.
    char name[] = "/tmp/kal-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
    work_ = root_ / "work";
    fs::create_directories(work_ / "grabs");
  }
  void TearDown() override {
    if (root_.empty()) return;
    if (HasFailure())
      std::printf("files of the failed run kept in %s\n", root_.c_str());
    else
      fs::remove_all(root_);
  }

  std::string bin_;
  fs::path root_, work_;
};

TEST_F(SoundServerLoopTest, PictureAndCrawlArriveThroughTheSoundServer) {
  const auto begin = std::chrono::steady_clock::now();
  const std::string card = (work_ / "card.png").string();
  std::string output;
  ASSERT_EQ(runToEnd({bin_ + "/kalvox", "testcard", card}, {}, 30s, &output), 0) << output;
  // The caption kalcast crawls: the first field of TESTPATT.INI in its folder.
  std::ofstream(work_ / "TESTPATT.INI") << "\"KALVOX 1234567890 LOOP TEST, ONE\",second field\n";

  PrivateSoundServer server((root_ / "pa").string(), serverKind());
  ASSERT_TRUE(server.running()) << server.output();
  std::printf("sound server: %s\n", serverKind().c_str());
  std::vector<std::string> clientEnv = server.clientEnv();
  clientEnv.push_back("QT_QPA_PLATFORM=offscreen");

  const std::string movie = (work_ / "received.49").string();
  const std::string log = (work_ / "programs.log").string();
  // The two-picture receiver as it is, tuned by hand (to 0 Hz): the movie
  // frames are compared with the sent card.
  ChildProcess receiver(
      {bin_ + "/kalvue", "--no-auto-tune", "--record", movie, "--seconds", std::to_string(int(kRecordSeconds))},
      clientEnv, work_.string(), log);
  ASSERT_TRUE(receiver.started()) << receiver.startError();
  ChildProcess transmitter({bin_ + "/kalcast", "--video", card, "--crawl", "--seconds",
                            std::to_string(int(kSendSeconds)), "--save-grabs", (work_ / "grabs").string()},
                           clientEnv, work_.string(), log);
  ASSERT_TRUE(transmitter.started()) << transmitter.startError();

  ASSERT_TRUE(receiver.wait(std::chrono::seconds(int(kRecordSeconds) + 15))) << "kalvue did not end\n" << readText(log);
  ASSERT_TRUE(transmitter.wait(std::chrono::seconds(int(kSendSeconds - kRecordSeconds) + 15)))
      << "kalcast did not end\n"
      << readText(log);
  EXPECT_EQ(receiver.exitCode(), 0) << readText(log);
  EXPECT_EQ(transmitter.exitCode(), 0) << readText(log);

  // The sent pictures: the card stretched over kalcast's picture area, with its
  // outline and the caption at the crawl's place of each period.
  const std::vector<SentLuma> sent = loadGrabs(work_ / "grabs");
  ASSERT_GE(sent.size(), 8u) << "grabbed pictures";
  const std::vector<int> captionSlots = changingSlots(sent);
  ASSERT_FALSE(captionSlots.empty()) << "the caption does not move from picture to picture";
  ASSERT_LT(captionSlots.size(), std::size_t(kLumaSlots / 2)) << "more than the caption rows change";
  // Outside the caption the grabs are the card as kalcast shows it: stretched
  // over the picture area, of which the middle is sent.
  const QImage shown =
      QImage(QString::fromStdString(card))
          .scaled(kPictureAreaWidth, kPictureAreaHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
          .copy(kGrabLeft, 0, kSourceWidth, kSourceHeight);
  const double cardCorrelation = sentCorrelation(lumaOf(shown), sent.front(), captionSlots);
  std::printf("grabs against the stretched card: correlation %.3f\n", cardCorrelation);
  EXPECT_GT(cardCorrelation, 0.8) << "kalcast did not send the card";

  const MovieReadResult read = readMovieFile(movie);
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.movie.fileLength % kFrameBytes, 0u) << "the movie file ends in a partial frame";
  const int frames = static_cast<int>(read.movie.fileLength / kFrameBytes);
  // One frame per 1.28 s capture buffer, less the time the program and the
  // device take to start (2 to 3 s here, more on a busy machine).
  const double expectedFrames = kRecordSeconds / kPeriodSeconds;
  EXPECT_LE(frames, int(expectedFrames) + 1);
  EXPECT_GE(frames, int(expectedFrames) - 4);

  const int balance = ReceiverSettings{}.colourBalance;
  std::vector<FrameMatch> matches;
  std::vector<int> matchedFrames;
  double bestCorrelation = -1.0;
  for (int f = 0; f < frames; ++f) {
    const FrameMatch m = matchFrame(read.movie.data.data() + std::size_t(f) * kFrameBytes, sent, balance, captionSlots);
    std::printf(
        "frame %2d: correlation %.3f (valid %.2f), sub-line %d, offset %2d, picture %2d, "
        "caption rows %.3f (other pictures at most %.3f)\n",
        f, m.correlation, m.validShare, m.subLine, m.offset, m.picture, m.slotCorrelation, m.slotCorrelationNext);
    // Frames that still hold the silence before the signal have no measurement.
    if (m.validShare < 0.99) continue;
    bestCorrelation = std::max(bestCorrelation, m.correlation);
    matches.push_back(m);
    matchedFrames.push_back(f);
  }
  std::printf("%d frames, %zu with the signal, best correlation %.3f\n", frames, matches.size(), bestCorrelation);
  ASSERT_GE(matches.size(), 4u) << "frames with the signal";
  EXPECT_GT(bestCorrelation, 0.9) << "the received luma does not follow the sent picture";

  for (std::size_t i = 0; i < matches.size(); ++i) {
    const FrameMatch& m = matches[i];
    EXPECT_GT(m.correlation, 0.8) << "frame " << matchedFrames[i];
    // The crawl: the caption rows match the pictures sent in this frame's time
    // better than any others.
    EXPECT_GT(m.slotCorrelation, 0.6) << "caption rows of frame " << matchedFrames[i];
    EXPECT_GT(m.slotCorrelation, m.slotCorrelationNext + 0.3) << "caption rows of frame " << matchedFrames[i];
    if (i == 0) continue;
    // Nothing dropped: consecutive frames follow each other in the sent stream
    // exactly one picture period apart (a third of a line of play for the
    // sub-line that fits best), and no frame is missing from the file.
    EXPECT_EQ(matchedFrames[i], matchedFrames[i - 1] + 1) << "a frame without the signal between frames with it";
    const long long step = m.position() - matches[i - 1].position();
    EXPECT_LE(std::abs(step - 3 * kLinesPerPicture), 1)
        << "frames " << matchedFrames[i - 1] << " and " << matchedFrames[i] << " are " << step << " thirds apart";
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf("whole run %.1f s\n", seconds);
}

}  // namespace
}  // namespace kal::e2e
