#include "tools/picture_period.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/picture_signal.h"
#include "platform/files/file_checks.h"
#include "tools/cli_support.h"
#include "tools/plain_png_bitmap.h"

namespace kal {
namespace {

using cli::fail;

// Raises Qt's limit on the memory of one decoded picture while it lives.
struct QImageAllocationLimit {
  explicit QImageAllocationLimit(int limitMb) : mb(limitMb), saved(QImageReader::allocationLimit()) {
    QImageReader::setAllocationLimit(limitMb);
  }
  ~QImageAllocationLimit() { QImageReader::setAllocationLimit(saved); }
  int mb;
  int saved;
};

// Qt's image plugins report damaged files on the message log, and libpng
// prints "libpng error: ..." on standard error itself; the reason is in the
// one-line error already, so both are kept quiet while a picture is read.
void quietImageMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

class QuietStandardError {
 public:
  QuietStandardError() : saved_(::dup(STDERR_FILENO)), previous_(qInstallMessageHandler(quietImageMessages)) {
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    qInstallMessageHandler(previous_);
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
  QtMessageHandler previous_;
};

// The most memory one decoded picture may take: a quarter of the machine's
// memory, at least Qt's own default of 256 MB.
int pictureAllocationLimitMb() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const long long quarter = pages > 0 && pageSize > 0 ? (1LL * pages * pageSize / 4) >> 20 : 0;
  return static_cast<int>(std::clamp<long long>(quarter, 256, 1 << 20));
}

// Reads a picture file, with the reason in the error when it cannot.
QImage readPicture(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) fail(path, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) fail(path, "is a folder, not a picture");
  // A FIFO would wait for a writer; a device never ends.
  if (!S_ISREG(st.st_mode)) fail(path, "is " + fileKind(st.st_mode) + ", not a regular file");
  QImageAllocationLimit limit(pictureAllocationLimitMb());
  QImageReader reader(QString::fromStdString(path));
  QSize size;
  QImage image;
  {
    QuietStandardError quiet;
    size = reader.size();
    image = reader.read();
  }
  if (image.isNull()) {
    if (size.isValid() && 4.0 * size.width() * size.height() > (double(limit.mb) * (1 << 20))) {
      fail(path, "the picture is too large to read (" + std::to_string(size.width()) + " x " +
                     std::to_string(size.height()) + " pixels)");
    }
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

std::vector<std::uint8_t> qtPictureBitmap(const std::string& path) {
  return captureBitmapOf(sourcePicture(readPicture(path)));
}

std::vector<std::uint8_t> pictureBitmap(const std::string& path) {
  if (auto bitmap = plainPngBitmap(path)) return std::move(*bitmap);
  return qtPictureBitmap(path);
}

std::vector<std::int16_t> picturePeriod(const std::string& path) {
  std::vector<std::int16_t> signal;
  modulateBitmap(pictureBitmap(path), signal);
  return signal;
}

}  // namespace kal
