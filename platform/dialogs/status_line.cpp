/*
 * A QLabel that keeps its whole text but paints only what fits, cut on the right with an ellipsis;
 * setStatus also puts the whole text in the tooltip, and the zero minimum width lets layouts
 * shrink the line.
 */
#include "platform/dialogs/status_line.h"

#include <QPainter>
#include <QStyle>

namespace kal {

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Plain text, so elidedText and drawItemText measure and draw the characters as given, with no
  // markup read from them.
  setTextFormat(Qt::PlainText);
}

void StatusLine::setStatus(const QString& text) {
  setText(text);
  setToolTip(text);
}

QSize StatusLine::minimumSizeHint() const {
  // Any width: the text is elided instead of widening the window.
  return QSize(0, QLabel::minimumSizeHint().height());
}

void StatusLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  // Frame and margin both come off, so the elided width is the width that drawItemText actually
  // fills.
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
  style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

}  // namespace kal
