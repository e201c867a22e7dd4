// The waterfall of the sound input, 0 to 4000 Hz across, newest row at the
// top, with a ruler above it that marks the 49 carriers where they are heard
// (rest frequencies moved by the channel shift). Rows are coloured once into a
// ring image as they arrive and the widget scrolls what it has drawn, so a new
// row costs one row of drawing, not a repaint of the whole waterfall.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/picture_signal.h"
#include "receiver/station/waterfall_colours.h"
#include "receiver/station/waterfall_rows.h"

namespace kal {

class WaterfallView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kColumns = 400;
  static constexpr int kRows = 150;
  static constexpr int kRulerHeight = 16;
  static constexpr double kTopHz = 4000.0;

  explicit WaterfallView(QWidget* parent = nullptr);

  void pushSamples(std::span<const std::int16_t> samples);
  // Moves the carrier markers.
  void setShift(double hz);
  double shift() const { return shift_; }
  // Forgets the rows so far (a new input).
  void clear();

  // The waterfall as drawn, newest row on top (tests).
  QImage rows() const;
  long long rowsDrawn() const { return rowsDrawn_; }
  // Times the ruler was asked to repaint for a new shift (tests).
  long long rulerRedrawsAsked() const { return rulerRedrawsAsked_; }
  int columnOf(double hz) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect waterfallRect() const { return QRect(0, kRulerHeight, kColumns, kRows); }
  QRect rulerRect() const { return QRect(0, 0, kColumns, kRulerHeight); }
  std::array<int, kCarrierCount> markerColumns(double shiftHz) const;

  WaterfallRows spectrum_;
  WaterfallColours colours_;
  std::vector<float> dB_;
  QImage ring_;  // kRows lines; head_ is the newest
  int head_ = 0;
  long long rowsDrawn_ = 0;
  double shift_ = 0.0;
  std::array<int, kCarrierCount> markerColumns_{};  // where the ruler has them
  long long rulerRedrawsAsked_ = 0;
};

}  // namespace kal
