#include "transmitter/app/caption_painter.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>

namespace kal {

QFont captionFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(18);
  font.setBold(true);
  font.setItalic(true);
  // Hard edges, as the text would be on a plain bitmap: what is sent does not
  // depend on the desktop's smoothing settings.
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

void drawCaption(QPainter& painter, const std::u32string& window) {
  const QFont font = captionFont();
  const QString text = QString::fromUcs4(window.data(), static_cast<qsizetype>(window.size()));
  const QFontMetrics metrics(font);
  painter.save();
  painter.setFont(font);
  painter.fillRect(QRect(kCaptionOrigin, QSize(metrics.horizontalAdvance(text), metrics.height())),
                   QColor(192, 192, 192));
  painter.setPen(QColor(0, 0, 255));
  painter.drawText(kCaptionOrigin + QPoint(0, metrics.ascent()), text);
  painter.restore();
}

}  // namespace kal
