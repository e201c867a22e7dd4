// Puts the top-left 395 x 315 pixels of the screen on the clipboard as a
// picture, so that other programs can take the replayed pictures from there.
// Where the platform allows no screen grab (Wayland, offscreen), the same
// region of the viewer's own window is used instead.
#pragma once

#include <QImage>

class QWidget;

namespace kal {

inline constexpr int kClipboardWidth = 395;
inline constexpr int kClipboardHeight = 315;

class ClipboardCopier {
 public:
  // Grabs the corner and sets the clipboard. A clipboard that cannot be set is
  // reported once on stderr; later failures stay quiet.
  void copy(QWidget* window);

  // The top-left corner as it would be copied: always 395 x 315, black where
  // neither the screen nor the window has pixels.
  static QImage grabCorner(QWidget* window);

  bool failureReported() const { return failureReported_; }

 private:
  bool failureReported_ = false;
};

}  // namespace kal
