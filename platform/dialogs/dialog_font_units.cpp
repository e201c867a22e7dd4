/*
 * Measures a QFont's dialog base units and converts Qt points, sizes and rectangles given in
 * dialog units to pixels, through the dialogUnitsToPixels conversions that take those base units.
 */
#include "platform/dialogs/dialog_font_units.h"

#include <QFontMetricsF>
#include <QtMath>

namespace kal {

DialogBaseUnits dialogBaseUnits(const QFont& font) {
  const QFontMetricsF metrics(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The width passed is the advance of all 52 letters together, rounded to whole pixels; the
  // height is rounded up.
  return dialogBaseUnits(qRound(metrics.horizontalAdvance(letters)), qCeil(metrics.height()));
}

QPoint dialogPoint(QPoint units, DialogBaseUnits base) {
  return {dialogUnitsToPixelsX(units.x(), base), dialogUnitsToPixelsY(units.y(), base)};
}

QSize dialogSize(QSize units, DialogBaseUnits base) {
  return {dialogUnitsToPixelsX(units.width(), base), dialogUnitsToPixelsY(units.height(), base)};
}

QRect dialogRect(QRect units, DialogBaseUnits base) {
  // The rectangle goes through the Rect form of the conversion and back to a QRect via toQRect().
  return toQRect(dialogUnitsToPixels({units.x(), units.y(), units.width(), units.height()}, base));
}

QRect toQRect(const Rect& r) { return QRect(r.x, r.y, r.width, r.height); }

}  // namespace kal
