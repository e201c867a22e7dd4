/*
 * Shows up to eight recent pictures as a row of thumbnail buttons above a line that names the
 * auto-save folder. The path list and the button row share one order, newest at index 0, so the
 * button at index i opens paths_[i]. Opening goes through a replaceable function that defaults to
 * the desktop services' URL opener. addPicture keeps paths and icons in step by shifting both
 * together.
 */
#include "receiver/app/gallery_strip.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kal {

namespace {

constexpr QSize kThumbSize(36, 48);

}  // namespace

GalleryStrip::GalleryStrip(QWidget* parent)
    : QWidget(parent), open_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  // Buttons start disabled and are enabled as pictures arrive, so an empty slot cannot be clicked.
  for (int i = 0; i < kThumbnails; ++i) {
    auto* button = new QToolButton(this);
    button->setIconSize(kThumbSize);
    // Each button is 6 pixels wider and taller than its icon.
    button->setFixedSize(kThumbSize + QSize(6, 6));
    button->setEnabled(false);
    connect(button, &QToolButton::clicked, this, [this, i] {
      // The index check keeps a click from reading past the path list.
      if (i < paths_.size()) open_(QUrl::fromLocalFile(paths_.at(i)));
    });
    buttons_ << button;
    row->addWidget(button);
  }
  row->addStretch(1);
  folderButton_ = new QPushButton(tr("Open folder"), this);
  folderButton_->setAutoDefault(false);
  connect(folderButton_, &QPushButton::clicked, this, [this] {
    if (!folder_.isEmpty()) open_(QUrl::fromLocalFile(folder_));
  });
  folderLabel_ = new QLabel(this);
  // Plain text keeps a folder name from being read as rich-text markup.
  folderLabel_->setTextFormat(Qt::PlainText);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(folderLabel_, 1);
  bottom->addWidget(folderButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(row);
  layout->addLayout(bottom);
  // An empty folder sets the start state: the label reads Auto-save off and the folder button is
  // disabled.
  setFolder(QString());
}

void GalleryStrip::setFolder(const QString& folder) {
  folder_ = folder;
  folderButton_->setEnabled(!folder.isEmpty());
  folderLabel_->setText(folder.isEmpty() ? tr("Auto-save off")
                                         : tr("Auto-save to %1").arg(QDir::toNativeSeparators(folder)));
  folderLabel_->setToolTip(folderLabel_->text());
}

void GalleryStrip::addPicture(const QString& path, const QImage& picture) {
  paths_.prepend(path);
  // Only the newest kThumbnails paths are kept; the oldest falls off the end.
  if (paths_.size() > kThumbnails) paths_.removeLast();
  // The icons move one place on; the newest takes the first.
  for (int i = int(paths_.size()) - 1; i > 0; --i) {
    buttons_[i]->setIcon(buttons_[i - 1]->icon());
    buttons_[i]->setToolTip(buttons_[i - 1]->toolTip());
    buttons_[i]->setEnabled(true);
  }
  // The picture is scaled to fit 36 by 48 keeping its aspect ratio, so a 48x48 picture becomes
  // 36x36.
  buttons_[0]->setIcon(QPixmap::fromImage(picture.scaled(kThumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  // The tooltip shows only the file name, not the folder.
  buttons_[0]->setToolTip(QFileInfo(path).fileName());
  buttons_[0]->setEnabled(true);
}

QStringList GalleryStrip::paths() const { return paths_; }

}  // namespace kal
