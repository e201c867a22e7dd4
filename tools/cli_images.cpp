/*
 * Writes a QImage to a file whose extension picks the encoder, through AtomicOutputFile, and sets
 * up a QGuiApplication that needs no display.
 */
#include "tools/cli_images.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "tools/cli_support.h"

namespace kal::cli {

void writeImage(const QImage& image, const std::string& path) {
  const auto dot = path.rfind('.');
  // The extension is lowercased, so "OUT.PNG" works; a path with no dot gives an empty extension
  // and is refused below.
  std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const char* format = nullptr;
  if (ext == "png")
    format = "PNG";
  else if (ext == "ppm")
    format = "PPM";
  else if (ext == "bmp")
    format = "BMP";
  if (!format) fail(path, "unknown picture type (use .png, .ppm or .bmp)");
  if (image.isNull()) fail(path, "no picture to write");
  // The output is opened before encoding. If encoding fails, `out` is destroyed uncommitted and
  // its temporary file goes away.
  AtomicOutputFile out(path);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(image)) {
    fail(path, "cannot encode the picture (" + writer.errorString().toStdString() + ")");
  }
  out.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  out.commit();
}

namespace {

// Keeps Qt's note about a missing XDG_RUNTIME_DIR (usual on servers and in
// CI, harmless here) out of the command's one-line output; the rest passes.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("QStandardPaths:"))) return;
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

OffscreenGui::OffscreenGui() {
  // An application that already exists is left alone; app_ then stays null.
  if (QCoreApplication::instance()) return;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(quietMessages);
  // argc_ and argv_ are members because QGuiApplication keeps references to them for as long as it
  // lives.
  app_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

OffscreenGui::~OffscreenGui() = default;

}  // namespace kal::cli
