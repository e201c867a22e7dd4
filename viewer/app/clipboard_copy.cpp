#include "viewer/app/clipboard_copy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <cstring>

namespace kal {

namespace {

// Set only for the length of one copy() call: a message handler is a plain
// function, so the flag it raises has to be reachable from here. The
// platform's clipboard warnings raise it instead of reaching the terminal.
bool* clipboardWarned = nullptr;
QtMessageHandler outerHandler = nullptr;

void catchClipboardWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (clipboardWarned && context.category && std::strncmp(context.category, "qt.qpa.clipboard", 16) == 0) {
    *clipboardWarned = true;
    return;
  }
  if (outerHandler) {
    outerHandler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  }
}

}  // namespace

ClipboardCopier::ClipboardCopier()
    : setter_([](QClipboard* clipboard, const QImage& image) {
        // The clipboard takes its own copy of the image and drops the previous one.
        clipboard->setImage(image, QClipboard::Clipboard);
      }) {}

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

bool ClipboardCopier::copy(QWidget* window) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  bool ok = false;
  if (clipboard) {
    bool warned = false;
    clipboardWarned = &warned;
    outerHandler = qInstallMessageHandler(catchClipboardWarnings);
    setter_(clipboard, grabCorner(window));
    qInstallMessageHandler(outerHandler);
    clipboardWarned = nullptr;
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    ok = !warned && data && data->hasImage();
  }
  if (ok || failureReported_) return false;
  failureReported_ = true;
  std::fputs("kalshow: the clipboard cannot be set; replayed pictures are not copied\n", stderr);
  return true;
}

}  // namespace kal
