/*
 * Turns incoming sound samples into coloured spectrum rows and shows them as a scrolling waterfall
 * under a ruler of carrier ticks. pushSamples lets spectrum_ fill dB_ with whole rows, and colours
 * each into ring_ one line above the last, so head_ always holds the newest row. paintEvent draws
 * the ring from head_ downward in two pieces, and redraws the ruler only when its strip is asked
 * for. setShift asks for that only when a marker changes column.
 */
#include "receiver/app/waterfall_view.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

#include "receiver/station/carrier_markers.h"

namespace kal {

WaterfallView::WaterfallView(QWidget* parent)
    : QWidget(parent), spectrum_(kColumns, kTopHz), ring_(kColumns, kRows, QImage::Format_RGB32) {
  ring_.fill(Qt::black);
  markerColumns_ = markerColumns(shift_);
  setFixedSize(kColumns, kRulerHeight + kRows);
  // Every pixel is painted, so Qt need not clear behind it, and scrolling can
  // move what is already on screen.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setToolTip(tr("Sound input, 0 to 4000 Hz; ticks above mark the carriers"));
}

// Floor maps frequency to column. For example, 1000 Hz gives 1000 / 4000 * 400 = 100. A negative
// frequency gives a negative column, and 4000 Hz gives 400; paintEvent skips markers that land on
// either.
int WaterfallView::columnOf(double hz) const { return static_cast<int>(std::floor(hz / kTopHz * kColumns)); }

void WaterfallView::clear() {
  spectrum_.reset();
  ring_.fill(Qt::black);
  update();
}

void WaterfallView::pushSamples(std::span<const std::int16_t> samples) {
  dB_.clear();
  const int made = spectrum_.push(samples, dB_);
  for (int r = 0; r < made; ++r) {
    // Steps head_ back one line with wrap-around; adding kRows - 1 keeps it non-negative, so head
    // 0 becomes 149.
    head_ = (head_ + kRows - 1) % kRows;
    auto* line = reinterpret_cast<std::uint32_t*>(ring_.scanLine(head_));
    // Row r of dB_ is the kColumns floats starting at r * kColumns.
    colours_.colourRow(std::span<const float>(dB_).subspan(std::size_t(r) * kColumns, kColumns),
                       std::span<std::uint32_t>(line, kColumns));
  }
  rowsDrawn_ += made;
  // Rows are coloured even while hidden, so the ring is current once the widget is shown.
  if (made == 0 || !isVisible()) return;
  // Once a push makes a full ring's worth of rows, nothing already on screen survives, so the
  // whole waterfall is repainted instead of scrolled.
  if (made >= kRows) {
    update(waterfallRect());
  } else {
    // Moves the rows on screen down; only the new ones at the top are painted.
    scroll(0, made, waterfallRect());
  }
}

void WaterfallView::setShift(double hz) {
  if (hz == shift_) return;
  shift_ = hz;
  // The ruler is drawn again only when a marker moves to another column.
  const std::array<int, kCarrierCount> columns = markerColumns(hz);
  if (columns == markerColumns_) return;
  markerColumns_ = columns;
  ++rulerRedrawsAsked_;
  update(rulerRect());
}

std::array<int, kCarrierCount> WaterfallView::markerColumns(double shiftHz) const {
  std::array<int, kCarrierCount> columns{};
  const auto markers = carrierMarkers(shiftHz);
  for (std::size_t i = 0; i < markers.size(); ++i) columns[i] = columnOf(markers[i].hz);
  return columns;
}

QImage WaterfallView::rows() const {
  QImage out(kColumns, kRows, QImage::Format_RGB32);
  for (int y = 0; y < kRows; ++y) std::copy_n(ring_.constScanLine((head_ + y) % kRows), kColumns * 4, out.scanLine(y));
  return out;
}

void WaterfallView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect wanted = event->rect();
  if (wanted.intersects(rulerRect())) {
    painter.fillRect(rulerRect(), QColor(24, 24, 24));
    painter.setPen(QColor(110, 110, 110));
    for (int k = 500; k < kTopHz; k += 500) {
      const int x = columnOf(k);
      // A tick every 500 Hz: 5 pixels tall at whole kilohertz, 3 between.
      painter.drawLine(x, kRulerHeight - (k % 1000 == 0 ? 5 : 3), x, kRulerHeight - 1);
    }
    QFont small = font();
    small.setPixelSize(8);
    painter.setFont(small);
    for (int k = 1000; k < kTopHz; k += 1000) painter.drawText(columnOf(k) + 2, 8, QStringLiteral("%1k").arg(k / 1000));
    for (const CarrierMarker& m : carrierMarkers(shift_)) {
      const QColor colour = m.group == CarrierGroup::Luma  ? QColor(230, 230, 230)
                            : m.group == CarrierGroup::Red ? QColor(255, 90, 90)
                                                           : QColor(110, 150, 255);
      painter.setPen(colour);
      const int x = columnOf(m.hz);
      if (x >= 0 && x < kColumns) painter.drawLine(x, 9, x, kRulerHeight - 1);
    }
  }
  const QRect fall = wanted.intersected(waterfallRect());
  if (fall.isEmpty()) return;
  // The ring from its head is the waterfall from the top: two pieces.
  const int firstPiece = kRows - head_;
  painter.setClipRect(fall);
  painter.drawImage(QPoint(0, kRulerHeight), ring_, QRect(0, head_, kColumns, firstPiece));
  if (head_ > 0) painter.drawImage(QPoint(0, kRulerHeight + firstPiece), ring_, QRect(0, 0, kColumns, head_));
}

}  // namespace kal
