#include "receiver/app/level_meter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kal {

namespace {

constexpr qint64 kClipHoldMs = 2000;
constexpr qint64 kPeakHoldMs = 1500;
constexpr int kTextWidth = 86;

}  // namespace

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) {
  setFixedHeight(16);
  setMinimumWidth(200);
  setToolTip(tr("Input level (dBFS); keep the peaks clearly below 0"));
}

void LevelMeter::setLevel(const InputLevel& level) {
  level_ = level;
  if (level.clipped) sinceClip_.start();
  if (!sincePeak_.isValid() || sincePeak_.elapsed() > kPeakHoldMs || level.peakDbfs >= peakHold_) {
    peakHold_ = level.peakDbfs;
    sincePeak_.start();
  }
  update();
}

bool LevelMeter::clipShown() const { return sinceClip_.isValid() && sinceClip_.elapsed() < kClipHoldMs; }

QString LevelMeter::text() const {
  if (clipShown()) return tr("CLIP");
  if (level_.rmsDbfs <= InputLevel::kSilence) return tr("silent");
  return tr("%1 dBFS").arg(std::lround(level_.rmsDbfs));
}

int LevelMeter::xOf(double dbfs, int width) const {
  const double place = std::clamp((dbfs - kBottomDbfs) / -kBottomDbfs, 0.0, 1.0);
  return static_cast<int>(std::lround(place * (width - 1)));
}

void LevelMeter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int barWidth = width() - kTextWidth;
  const QRect bar(0, 2, barWidth, height() - 4);
  painter.fillRect(rect(), palette().window());
  painter.fillRect(bar, QColor(20, 20, 20));
  const int level = xOf(level_.rmsDbfs, barWidth);
  // Coloured by the peaks, which are what clips: green with room to spare,
  // yellow within 3 dB of full scale, red at full scale.
  const QColor colour = level_.clipped           ? QColor(230, 60, 40)
                        : level_.peakDbfs > -3.0 ? QColor(230, 200, 40)
                                                 : QColor(60, 190, 80);
  painter.fillRect(QRect(bar.left(), bar.top(), level, bar.height()), colour);
  painter.setPen(Qt::white);
  const int peak = xOf(peakHold_, barWidth);
  painter.drawLine(peak, bar.top(), peak, bar.bottom());
  painter.setPen(QColor(120, 120, 120));
  for (int db = -50; db < 0; db += 10) {
    const int x = xOf(db, barWidth);
    painter.drawLine(x, bar.bottom() - 2, x, bar.bottom());
  }
  const QRect textRect(barWidth + 4, 0, kTextWidth - 4, height());
  if (clipShown()) {
    painter.fillRect(textRect, QColor(200, 0, 0));
    painter.setPen(Qt::white);
  } else {
    painter.setPen(palette().windowText().color());
  }
  painter.drawText(textRect, Qt::AlignCenter, text());
}

}  // namespace kal
