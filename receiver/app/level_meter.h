// The input level in dBFS: a bar for the RMS level from -60 to 0 dBFS, a mark
// at the recent peak, the figure, and "CLIP" in red for two seconds after a
// sample reached full scale. A new level is only drawn when it moves something
// on screen, and the figure is laid out once for each text it shows.
#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "receiver/station/input_level.h"

namespace kal {

class LevelMeter : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kBottomDbfs = -60.0;

  explicit LevelMeter(QWidget* parent = nullptr);

  void setLevel(const InputLevel& level);
  const InputLevel& level() const { return level_; }
  // Whether the clipping mark is lit.
  bool clipShown() const;
  QString text() const;
  // Times the meter was asked to repaint for a new level (tests).
  long long redrawsAsked() const { return redrawsAsked_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // What a level puts on screen: the meter is redrawn when this changes.
  struct Look {
    int level = 0;
    int peak = 0;
    int colour = 0;  // green, yellow, red
    bool clip = false;
    long figure = 0;  // the dBFS figure shown, or a value for CLIP or silent
    friend bool operator==(const Look&, const Look&) = default;
  };
  Look lookNow() const;
  int barWidth() const;
  int xOf(double dbfs, int width) const;

  InputLevel level_;
  double peakHold_ = InputLevel::kSilence;
  QElapsedTimer sinceClip_;
  QElapsedTimer sincePeak_;
  Look drawn_;
  bool drawnValid_ = false;
  QPixmap figure_;  // the text area as last drawn, for drawn_.figure
  long long redrawsAsked_ = 0;
};

}  // namespace kal
