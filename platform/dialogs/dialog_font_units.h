// Dialog units for Qt windows: the base units of a QFont, and Qt's points,
// sizes and rectangles given in dialog units converted to pixels.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "platform/dialogs/dialog_units.h"

namespace kal {

// Measured from the font's unrounded metrics: the letters' advance rounded, the
// height rounded up to whole pixels, as a text line of the font occupies them.
DialogBaseUnits dialogBaseUnits(const QFont& font);

QPoint dialogPoint(QPoint units, DialogBaseUnits base);
QSize dialogSize(QSize units, DialogBaseUnits base);
QRect dialogRect(QRect units, DialogBaseUnits base);
QRect toQRect(const Rect& r);

}  // namespace kal
