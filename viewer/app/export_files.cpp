/*
 * Implements the two exports. savePicture writes one image through QSaveFile, so the target is
 * replaced whole or not at all, and it picks the encoder from the extension with PNG as the
 * fallback. exportMovieWithProgress wraps exportMovie in a window-modal progress dialog whose Stop
 * button ends the export through the callback's return value. Both return an empty string on
 * success, otherwise a message for the user.
 */
#include "viewer/app/export_files.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QProgressDialog>
#include <QSaveFile>

namespace kal {

const char* const kPictureExportFilter = "PNG picture (*.png);;All Files (*)";
const char* const kMovieExportFilter =
    "MP4 video, H.264 (*.mp4);;WebM video (*.webm);;Animated PNG (*.apng *.png);;GIF animation (*.gif)";

QString savePicture(const QImage& picture, const QString& path) {
  const QFileInfo info(path);
  // A directory or other non-file at the path is refused before anything is opened.
  if (info.exists() && !info.isFile()) return path + ": not a regular file; it is left alone";
  // QSaveFile writes a temporary beside the file (the link's target for a
  // link) and renames it over the file on commit.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return "cannot write " + path + ": " + file.errorString();
  QByteArray format = info.suffix().toLower().toLatin1();
  // A missing or unknown extension falls back to PNG; for example, "shot.xyz" gets PNG data under
  // that name.
  if (!QImageWriter::supportedImageFormats().contains(format)) format = "png";
  QImageWriter writer(&file, format);
  if (!writer.write(picture)) {
    // Cancelling discards the temporary, so an existing file keeps its old contents.
    file.cancelWriting();
    return "cannot write " + path + ": " + writer.errorString();
  }
  if (!file.commit()) return "cannot write " + path + ": " + file.errorString();
  return {};
}

QString exportMovieWithProgress(QWidget* parent, const LoadedMovie& movie, const MovieExportSettings& settings,
                                const QString& path) {
  const int total = exportPictureCount(movie, settings.averaging);
  QProgressDialog progress(QString("Exporting %1 ...").arg(QFileInfo(path).fileName()), "Stop", 0, total, parent);
  progress.setObjectName("exportProgress");
  progress.setWindowModality(Qt::WindowModal);
  // The dialog appears only once the export has run for 300 ms.
  progress.setMinimumDuration(300);
  std::string error;
  const bool ok = exportMovie(
      movie, settings, path.toStdString(),
      [&](int written, int) {
        progress.setValue(written);
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
      },
      &error);
  progress.reset();
  return ok ? QString() : QString::fromStdString(error);
}

}  // namespace kal
