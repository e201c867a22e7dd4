// kalcast run unattended into a WAV file: two silent periods, then each
// period is the modulated picture that was grabbed for it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "formats/picture_signal.h"
#include "platform/sound_file/sound_file_reader.h"
#include "transmitter/signal/modulator.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

// Turns a grabbed picture into the byte layout `modulate` takes: rows stored bottom-up, each pixel
// as blue, green, red, with kCaptureRowBytes between row starts. The grab must be at least
// kSourceWidth by kSourceHeight, which the caller asserts before calling.
std::vector<std::uint8_t> captureBitmapOf(const QImage& grab) {
  std::vector<std::uint8_t> bitmap(kCaptureBitmapBytes);
  for (int y = 0; y < kSourceHeight; ++y)
    for (int x = 0; x < kSourceWidth; ++x) {
      const QColor c = grab.pixelColor(x, y);
      // The top row of the picture lands in the last row of the buffer; for example, y =
      // kSourceHeight - 1 goes to offset 0.
      std::uint8_t* p = bitmap.data() + (kSourceHeight - 1 - y) * kCaptureRowBytes + x * 3;
      p[0] = static_cast<std::uint8_t>(c.blue());
      p[1] = static_cast<std::uint8_t>(c.green());
      p[2] = static_cast<std::uint8_t>(c.red());
    }
  return bitmap;
}

// Copies out one period of a run's samples: period 2 is samples 2 * kTxSamplesPerPicture up to 3 *
// kTxSamplesPerPicture. The caller checks the total size first, so the range stays inside `all`.
std::vector<std::int16_t> period(const std::vector<std::int16_t>& all, int index) {
  auto begin = all.begin() + std::ptrdiff_t(index) * kTxSamplesPerPicture;
  return {begin, begin + kTxSamplesPerPicture};
}

TEST(KalcastOutput, StillPictureWithCrawlGivesSilenceThenTheGrabbedPictures) {
  ASSERT_NE(std::getenv("KAL_BIN"), nullptr);
  const std::string binDir = fs::absolute(std::getenv("KAL_BIN")).string();  // the run changes folder
  const char* bin = binDir.c_str();
  // The process id in the folder name keeps runs of this test apart.
  const fs::path dir = fs::temp_directory_path() / ("kal_kalcast_out_" + std::to_string(::getpid()));
  fs::create_directories(dir / "grabs");
  QImage still(160, 128, QImage::Format_RGB888);
  QPainter painter(&still);
  for (int x = 0; x < 160; x += 20) painter.fillRect(x, 0, 20, 128, QColor::fromHsv(x * 2, 200, 230));
  painter.end();
  ASSERT_TRUE(still.save(QString::fromStdString((dir / "still.png").string())));
  // The caption file is read from the run's working folder, which the command changes into, so the
  // crawl has text to move.
  std::ofstream(dir / "TESTPATT.INI") << "Kalvox 2026 crawl test,second field\r\n";

  // Five periods: the first two must be silent, and the other three are checked against grabs 1 to
  // 3.
  constexpr int kPeriods = 5;
  const std::string command = "cd '" + dir.string() + "' && QT_QPA_PLATFORM=offscreen '" + bin +
                              "/kalcast' --video still.png --crawl --output out.wav --fast --periods " +
                              std::to_string(kPeriods) + " --save-grabs grabs";
  // The offscreen platform lets the window run without a display. --fast writes the file as
  // quickly as periods are made, and --periods ends the run on its own.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  SoundFileReader reader((dir / "out.wav").string(), kTxSampleRate);
  const std::vector<std::int16_t> all = reader.readAll();
  // Exactly five whole periods, so `period` below never reads past the end.
  ASSERT_EQ(all.size(), std::size_t(kPeriods) * kTxSamplesPerPicture);
  for (int p = 0; p < 2; ++p) {
    const auto silent = period(all, p);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](std::int16_t s) { return s == 0; })) << p;
  }

  // kalvox encode is optional: when its --help fails, each grab is compared with the modulator
  // only.
  const bool haveEncode = std::system(("'" + std::string(bin) + "/kalvox' encode --help >/dev/null 2>&1").c_str()) == 0;
  QImage previous;
  // Grab n is compared with 0-based period n + 1, so grabs 1, 2 and 3 meet periods 2, 3 and 4. The
  // name "grab-000" + n matches the four-digit numbering only while n has one digit, which
  // kPeriods - 2 = 3 keeps.
  for (int n = 1; n <= kPeriods - 2; ++n) {
    const fs::path grabPath = dir / "grabs" / ("grab-000" + std::to_string(n) + ".png");
    const QImage grab(QString::fromStdString(grabPath.string()));
    ASSERT_EQ(grab.size(), QSize(kSourceWidth, kSourceHeight)) << grabPath;
    // Each grab must differ from the one before because the caption moves; the first one is
    // compared with a null image.
    EXPECT_NE(grab, previous) << "the caption crawls: picture " << n;
    previous = grab;
    const auto bitmap = captureBitmapOf(grab);
    std::vector<std::int16_t> expected(kTxSamplesPerPicture);
    modulate(std::span<const std::uint8_t, kCaptureBitmapBytes>(bitmap.data(), kCaptureBitmapBytes),
             std::span<std::int16_t, kTxSamplesPerPicture>(expected.data(), kTxSamplesPerPicture));
    // The period in the file must equal the modulated grab sample for sample.
    EXPECT_EQ(period(all, n + 1), expected) << "period " << n + 2;

    if (haveEncode) {
      const fs::path encoded = dir / ("encoded" + std::to_string(n) + ".wav");
      // The same grab encoded by kalvox must give the very samples the modulator gave.
      ASSERT_EQ(std::system(("'" + std::string(bin) + "/kalvox' encode '" + grabPath.string() + "' -o '" +
                             encoded.string() + "'")
                                .c_str()),
                0);
      SoundFileReader again(encoded.string(), kTxSampleRate);
      EXPECT_EQ(again.readAll(), expected) << "kalvox encode of grab " << n;
    }
  }
  if (!haveEncode) std::printf("note: kalvox encode is not available; compared with the modulator only\n");
  // Reached only when no ASSERT has ended the test early.
  fs::remove_all(dir);
}

// A run told to send a source that cannot be opened sends nothing: one line on
// standard error, exit status 2, no sound file.
TEST(KalcastOutput, SourceThatCannotBeOpenedIsAnError) {
  ASSERT_NE(std::getenv("KAL_BIN"), nullptr);
  const std::string bin = fs::absolute(std::getenv("KAL_BIN")).string();
  const fs::path dir = fs::temp_directory_path() / ("kal_kalcast_bad_" + std::to_string(::getpid()));
  fs::create_directories(dir / "folder");
  fs::create_directories(dir / "runtime");  // Qt's own folder, so that it has nothing to say
  // Owner-only permissions on the runtime folder.
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  // A file with a video name and text contents, which the source must refuse.
  std::ofstream(dir / "notes.mp4") << "not a video at all\n";
  // Each case must end with status 2, exactly one line on standard error naming the source, and no
  // cast.wav. One case plays to the sound device with --no-sound, and the last asks for a camera
  // that does not exist.
  const struct {
    const char* arguments;
    const char* named;  // what the message names
  } cases[] = {
      {"--video missing.mp4 --output cast.wav", "missing.mp4"},
      {"missing.mp4 --output cast.wav --fast --periods 3", "missing.mp4"},
      {"--video notes.mp4 --output cast.wav", "notes.mp4"},
      {"--video folder --output cast.wav", "folder"},
      {"--video missing.mp4 --play --no-sound", "missing.mp4"},
      {"--camera --camera-input v4l2:/dev/kal-no-such-camera --output cast.wav", "camera"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Both output streams go to files in the folder, so err.txt and out.txt are part of the count
    // below.
    const std::string command = "cd '" + dir.string() + "' && XDG_RUNTIME_DIR='" + (dir / "runtime").string() +
                                "' QT_QPA_PLATFORM=offscreen '" + bin + "/kalcast' " + c.arguments +
                                " 2>err.txt >out.txt";
    const int status = std::system(command.c_str());
    // A crash or a signal fails here, before the exit status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream err(dir / "err.txt");
    const std::string all((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1) << all;
    EXPECT_NE(all.find(c.named), std::string::npos) << all;
    EXPECT_FALSE(fs::exists(dir / "cast.wav"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    // The five entries are folder, runtime, notes.mp4, err.txt and out.txt; any other file, such
    // as a partly written output, breaks the count.
    EXPECT_EQ(left.size(), 5u) << "only the test's own files";
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kal
