// kalvox encode: pictures to a WAV file of the picture signal, one picture
// period (61440 samples at 48000/s) per picture.
#include <sys/stat.h>

#include <QImage>
#include <QImageReader>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/picture_signal.h"
#include "platform/sound_file/sound_file_writer.h"
#include "tools/cli_support.h"
#include "tools/command_options.h"
#include "tools/commands.h"
#include "transmitter/signal/modulator.h"

namespace kal {
namespace {

using cli::fail;

constexpr const char* kUsage =
    "usage: kalvox encode PICTURE... -o OUT.wav [--rate 48000|9600] [--lead N] [--repeat N]\n"
    "Makes one picture period (1.28 s) of the picture signal per picture, in the\n"
    "order given, and writes them to a mono 16-bit WAV file.\n"
    "  -o, --output OUT.wav  the file to write\n"
    "  --rate R              48000 (default, the modulator's own rate) or 9600\n"
    "                        (converted like a sound card would, for the receiver)\n"
    "  --lead N              N silent picture periods first (default 0)\n"
    "  --repeat N            send the pictures N times over (default 1)\n"
    "A picture of 96 x 128 pixels is sent as it stands; any other size is scaled\n"
    "to the transmitter's 160 x 128 picture area, of which columns 32..127 are sent.\n";

// Reads a picture file, with the reason in the error when it cannot.
QImage readPicture(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) fail(path, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) fail(path, "is a folder, not a picture");
  QImageReader reader(QString::fromStdString(path));
  QImage image = reader.read();
  if (image.isNull()) {
    fail(path, "not a picture that can be read (" + reader.errorString().toStdString() + ")");
  }
  return image;
}

// The 96 x 128 source picture the transmitter would send for `image`.
QImage sourcePicture(const QImage& image) {
  QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  if (rgb.width() == kSourceWidth && rgb.height() == kSourceHeight) return rgb;
  const QImage area = rgb.scaled(kPictureAreaWidth, kPictureAreaHeight, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
  return area.copy(kGrabLeft, 0, kSourceWidth, kSourceHeight);
}

// The capture bitmap of a source picture: rows bottom-up, pixels as blue,
// green, red bytes.
std::vector<std::uint8_t> captureBitmapOf(const QImage& source) {
  std::vector<std::uint8_t> bitmap(kCaptureBitmapBytes);
  for (int y = 0; y < kSourceHeight; ++y) {
    const uchar* line = source.constScanLine(y);
    std::uint8_t* out = bitmap.data() + (kSourceHeight - 1 - y) * kCaptureRowBytes;
    for (int x = 0; x < kSourceWidth; ++x) {
      out[3 * x] = line[3 * x + 2];
      out[3 * x + 1] = line[3 * x + 1];
      out[3 * x + 2] = line[3 * x];
    }
  }
  return bitmap;
}

int encode(int argc, char** argv) {
  const cli::ParsedArgs args = cli::parseArgs(argc, argv, optionsOf("encode"));
  if (args.helpRequested) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.positional.empty()) fail("", "no picture given (kalvox encode --help)");
  const auto output = args.value("--output");
  if (!output) fail("", "no output file given: -o OUT.wav");
  const long rate = args.intValue("--rate", kTxSampleRate, 1, 1000000);
  if (rate != kTxSampleRate && rate != kRxSampleRate) {
    fail("--rate", "must be 48000 or 9600, not " + std::to_string(rate));
  }
  const long lead = args.intValue("--lead", 0, 0, 10000);
  const long repeat = args.intValue("--repeat", 1, 1, 10000);

  // Read and modulate every picture before the output file is created, so a
  // bad picture leaves nothing behind. Qt's image reader needs no application
  // object and no display.
  std::vector<std::vector<std::int16_t>> periods;
  for (const std::string& path : args.positional) {
    const std::vector<std::uint8_t> bitmap = captureBitmapOf(sourcePicture(readPicture(path)));
    std::vector<std::int16_t> signal(kTxSamplesPerPicture);
    modulate(std::span<const std::uint8_t, kCaptureBitmapBytes>(bitmap.data(), bitmap.size()),
             std::span<std::int16_t, kTxSamplesPerPicture>(signal.data(), signal.size()));
    periods.push_back(std::move(signal));
  }

  try {
    SoundFileWriter writer(*output, kTxSampleRate, static_cast<int>(rate));
    writer.writeSilence(static_cast<std::size_t>(lead) * kTxSamplesPerPicture);
    for (long r = 0; r < repeat; ++r) {
      for (const auto& period : periods) writer.write(period);
    }
    writer.commit();
    const long total = lead + repeat * static_cast<long>(periods.size());
    std::printf("kalvox encode: %s: %ld picture period%s, %lld samples at %ld samples/s\n",
                output->c_str(), total, total == 1 ? "" : "s",
                static_cast<long long>(writer.fileSamples()), rate);
  } catch (const SoundFileError& e) {
    fail(*output, e.what());
  }
  return 0;
}

}  // namespace

int runEncode(int argc, char** argv) {
  return cli::runCommand("encode", [&] { return encode(argc, argv); });
}

}  // namespace kal
