// Writes the gallery's pictures on a thread of their own, so a slow or full
// disk never holds up the sound input. Each picture goes to a temporary file
// in the folder and is renamed to its name when it is complete; an existing
// file is never replaced (a name already taken gets "-2", "-3", ...). Results
// come back as signals on the owner's thread, in order.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QThread>

namespace kal {

class GalleryWriter;

class GallerySaver : public QObject {
  Q_OBJECT

 public:
  explicit GallerySaver(QObject* parent = nullptr);
  ~GallerySaver() override;

  // Queues a picture; returns at once.
  void save(const QImage& picture, const QString& folder, const QString& fileName);
  // Pictures queued and not yet reported.
  int pending() const { return pending_; }
  // Waits until every queued picture is written or has failed, and its
  // signal has been delivered.
  void finish();

  // Writes one picture on the calling thread; returns the path written, or an
  // empty string with `error` set.
  static QString write(const QImage& picture, const QString& folder, const QString& fileName, QString& error);

 signals:
  void saved(const QString& path, const QImage& picture);
  void failed(const QString& folder, const QString& error);

 private:
  QThread thread_;
  GalleryWriter* writer_ = nullptr;
  int pending_ = 0;
};

}  // namespace kal
