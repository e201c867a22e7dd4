#include "receiver/app/gallery_saver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QMetaObject>
#include <QTemporaryFile>

#include <sys/stat.h>

#include "platform/files/file_checks.h"

namespace kal {

namespace {

// The PNG writer's quality: 80 is zlib's fastest compression, which writes a
// received picture in a half to a third of the time of the default, for files
// about a sixth larger. The pixels are the same either way.
constexpr int kPngQuality = 80;

}  // namespace

// Lives on the saver's thread.
class GalleryWriter : public QObject {
  Q_OBJECT

 public:
  void write(const QImage& picture, const QString& folder, const QString& fileName) {
    QString error;
    const QString path = GallerySaver::write(picture, folder, fileName, error);
    emit done(path, picture, folder, error);
  }

 signals:
  void done(const QString& path, const QImage& picture, const QString& folder, const QString& error);
};

GallerySaver::GallerySaver(QObject* parent) : QObject(parent), writer_(new GalleryWriter) {
  thread_.setObjectName(QStringLiteral("gallery"));
  writer_->moveToThread(&thread_);
  connect(&thread_, &QThread::finished, writer_, &QObject::deleteLater);
  connect(writer_, &GalleryWriter::done, this,
          [this](const QString& path, const QImage& picture, const QString& folder, const QString& error) {
            --pending_;
            if (path.isEmpty())
              emit failed(folder, error);
            else
              emit saved(path, picture);
          });
  thread_.start(QThread::LowPriority);
}

GallerySaver::~GallerySaver() {
  finish();
  thread_.quit();
  thread_.wait();
}

void GallerySaver::save(const QImage& picture, const QString& folder, const QString& fileName) {
  ++pending_;
  QMetaObject::invokeMethod(
      writer_, [w = writer_, picture, folder, fileName] { w->write(picture, folder, fileName); }, Qt::QueuedConnection);
}

void GallerySaver::finish() {
  // The results come back as queued calls to this thread: deliver them.
  while (pending_ > 0) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
    if (pending_ > 0) QThread::msleep(2);
  }
}

QString GallerySaver::write(const QImage& picture, const QString& folder, const QString& fileName, QString& error) {
  if (!QDir().mkpath(folder)) {
    error = QStringLiteral("cannot create the folder");
    return QString();
  }
  QTemporaryFile file(QDir(folder).filePath(QStringLiteral(".%1.XXXXXX").arg(fileName)));
  if (!file.open()) {
    error = file.errorString();
    return QString();
  }
  // The temporary file is private; the picture gets what a plain create gives.
  ::fchmod(file.handle(), newFileMode());
  QImageWriter writer(&file, "png");
  writer.setQuality(kPngQuality);
  if (!writer.write(picture) || !file.flush() || file.error() != QFileDevice::NoError) {
    error = file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("could not write the picture");
    return QString();
  }
  const QString base = QFileInfo(fileName).completeBaseName();
  const QString suffix = QFileInfo(fileName).suffix();
  for (int n = 1; n < 1000; ++n) {
    const QString name = n == 1 ? fileName : QStringLiteral("%1-%2.%3").arg(base).arg(n).arg(suffix);
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo::exists(path)) continue;
    // Rename never replaces a file that appeared meanwhile; it fails instead.
    if (file.rename(path)) {
      file.setAutoRemove(false);
      return path;
    }
    if (!QFileInfo::exists(path)) {
      error = file.errorString();
      return QString();
    }
  }
  error = QStringLiteral("too many pictures named %1").arg(fileName);
  return QString();
}

}  // namespace kal

#include "gallery_saver.moc"
