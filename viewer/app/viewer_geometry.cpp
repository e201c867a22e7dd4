#include "viewer/app/viewer_geometry.h"

#include <QPainter>
#include <QPixmap>

namespace kal {

QFont dialogFont() {
  // A narrow sans-serif of the size the layout was made for; the labels are
  // only as wide as their texts need at that size.
  QFont font("Liberation Sans", 8);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QIcon viewerIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::black);
  QPainter p(&pixmap);
  // Sprocket holes along both edges and a coloured picture between them.
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  for (int y = 2; y < 32; y += 6) {
    p.drawRect(2, y, 3, 3);
    p.drawRect(27, y, 3, 3);
  }
  QLinearGradient sky(0, 6, 0, 26);
  sky.setColorAt(0, QColor(40, 120, 220));
  sky.setColorAt(1, QColor(240, 200, 60));
  p.setBrush(sky);
  p.drawRect(8, 6, 16, 20);
  p.end();
  return QIcon(pixmap);
}

}  // namespace kal
