// Puts the top-left 395 x 315 pixels of the screen on the clipboard as a
// picture, so that other programs can take the replayed pictures from there.
// Where the platform allows no screen grab (Wayland, offscreen), the same
// region of the viewer's own window is used instead.
#pragma once

#include <QImage>
#include <functional>

class QClipboard;
class QWidget;

namespace kal {

inline constexpr int kClipboardWidth = 395;
inline constexpr int kClipboardHeight = 315;

class ClipboardCopier {
 public:
  // How the picture is handed to the clipboard (replaceable for tests).
  using Setter = std::function<void(QClipboard*, const QImage&)>;

  ClipboardCopier();

  // Grabs the corner and sets the clipboard. Returns true only on the first
  // failure, which the caller reports; the platform's own warnings about the
  // clipboard (X11 without a selection owner prints one on every attempt) are
  // kept off the terminal, and later failures stay quiet.
  bool copy(QWidget* window);

  // The top-left corner as it would be copied: always 395 x 315, black where
  // neither the screen nor the window has pixels.
  static QImage grabCorner(QWidget* window);

  bool failureReported() const { return failureReported_; }
  void setSetter(Setter setter) { setter_ = std::move(setter); }

 private:
  Setter setter_;
  bool failureReported_ = false;
};

}  // namespace kal
