// The input level in dBFS: a bar for the RMS level from -60 to 0 dBFS, a mark
// at the recent peak, the figure, and "CLIP" in red for two seconds after a
// sample reached full scale.
#pragma once

#include <QElapsedTimer>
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

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int xOf(double dbfs, int width) const;

  InputLevel level_;
  double peakHold_ = InputLevel::kSilence;
  QElapsedTimer sinceClip_;
  QElapsedTimer sincePeak_;
};

}  // namespace kal
