// Layout helpers shared by the viewer's windows: the windows are laid out in
// dialog units of an 8-point font (6 x 13 pixel base units: a unit is 1.5
// pixels across and 1.625 pixels down), the sliders directly in pixels.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "platform/dialogs/dialog_font_units.h"

namespace kal {

inline QPoint dialogUnits(QPoint p) { return dialogPoint(p, kEightPointBaseUnits); }
inline QSize dialogUnits(QSize s) { return dialogSize(s, kEightPointBaseUnits); }
inline QRect dialogUnits(QRect r) { return dialogRect(r, kEightPointBaseUnits); }

QFont dialogFont();
// The viewer's window icon: a small film frame, drawn once.
QIcon viewerIcon();

}  // namespace kal
