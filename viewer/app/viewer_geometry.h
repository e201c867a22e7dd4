// Layout helpers shared by the viewer's windows: the windows are laid out in
// dialog units of an 8-point font (6 x 13 pixel base units: a unit is 1.5
// pixels across and 1.625 pixels down), the sliders directly in pixels.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace kal {

constexpr int dialogX(int units) { return units * 6 / 4; }
constexpr int dialogY(int units) { return units * 13 / 8; }

inline QPoint dialogUnits(QPoint p) { return {dialogX(p.x()), dialogY(p.y())}; }
inline QSize dialogUnits(QSize s) { return {dialogX(s.width()), dialogY(s.height())}; }
inline QRect dialogUnits(QRect r) {
  return {dialogUnits(r.topLeft()), dialogUnits(r.size())};
}

QFont dialogFont();
// The viewer's window icon: a small film frame, drawn once.
QIcon viewerIcon();

}  // namespace kal
