#include "tools/picture_period.h"

#include <sys/stat.h>

#include <QImage>
#include <QImageReader>
#include <QString>
#include <cerrno>
#include <cstring>
#include <span>

#include "formats/picture_signal.h"
#include "tools/cli_support.h"
#include "transmitter/signal/modulator.h"

namespace kal {
namespace {

using cli::fail;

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
  const QImage area =
      rgb.scaled(kPictureAreaWidth, kPictureAreaHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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

}  // namespace

std::vector<std::int16_t> picturePeriod(const std::string& path) {
  const std::vector<std::uint8_t> bitmap = captureBitmapOf(sourcePicture(readPicture(path)));
  std::vector<std::int16_t> signal(kTxSamplesPerPicture);
  modulate(std::span<const std::uint8_t, kCaptureBitmapBytes>(bitmap.data(), bitmap.size()),
           std::span<std::int16_t, kTxSamplesPerPicture>(signal.data(), signal.size()));
  return signal;
}

}  // namespace kal
