#include "viewer/app/clipboard_copy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cstdio>

namespace kal {

QImage ClipboardCopier::grabCorner(QWidget* window) {
  QImage corner(kClipboardWidth, kClipboardHeight, QImage::Format_RGB32);
  corner.fill(Qt::black);
  QPixmap grabbed;
  // Only X11 lets a program read the screen; elsewhere the grab comes back
  // empty or black, so the window's own picture is used.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      grabbed = screen->grabWindow(0, 0, 0, kClipboardWidth, kClipboardHeight);
    }
  }
  if (grabbed.isNull() && window) {
    grabbed = window->grab(QRect(0, 0, kClipboardWidth, kClipboardHeight));
  }
  if (!grabbed.isNull()) {
    QPainter painter(&corner);
    painter.drawPixmap(0, 0, grabbed);
  }
  return corner;
}

void ClipboardCopier::copy(QWidget* window) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  bool ok = false;
  if (clipboard) {
    // The clipboard takes its own copy of the image and drops the previous one.
    clipboard->setImage(grabCorner(window), QClipboard::Clipboard);
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    ok = data && data->hasImage();
  }
  if (!ok && !failureReported_) {
    failureReported_ = true;
    std::fputs("kalshow: the clipboard cannot be set; replayed pictures are not copied\n",
               stderr);
  }
}

}  // namespace kal
