// The last eight saved pictures as thumbnails, newest first: a click opens
// the picture, "Open folder" the gallery's folder, with the platform's viewer
// and file manager.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace kal {

class GalleryStrip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kThumbnails = 8;

  explicit GalleryStrip(QWidget* parent = nullptr);

  void addPicture(const QString& path, const QImage& picture);
  void setFolder(const QString& folder);
  // Replaces the platform's opener (tests).
  void setOpener(std::function<void(const QUrl&)> opener) { open_ = std::move(opener); }

  QStringList paths() const;
  QToolButton* thumbnail(int i) const { return buttons_.at(i); }
  QPushButton* folderButton() const { return folderButton_; }

 private:
  QList<QToolButton*> buttons_;
  QStringList paths_;
  QString folder_;
  QPushButton* folderButton_ = nullptr;
  QLabel* folderLabel_ = nullptr;
  std::function<void(const QUrl&)> open_;
};

}  // namespace kal
