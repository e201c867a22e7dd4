#include "receiver/app/level_meter.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kal {

namespace {

constexpr qint64 kClipHoldMs = 2000;
constexpr qint64 kPeakHoldMs = 1500;
constexpr int kTextWidth = 86;
// The figure's values for the two texts that are not a number of dBFS.
constexpr long kClipFigure = 1000;
constexpr long kSilentFigure = 1001;

// Coloured by the peaks, which are what clips: green with room to spare,
// yellow within 3 dB of full scale, red at full scale.
const QColor kBarColours[] = {QColor(60, 190, 80), QColor(230, 200, 40), QColor(230, 60, 40)};

}  // namespace

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) {
  setFixedHeight(16);
  setMinimumWidth(200);
  // Every pixel is painted: nothing behind it need be drawn first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setToolTip(tr("Input level (dBFS); keep the peaks clearly below 0"));
}

void LevelMeter::setLevel(const InputLevel& level) {
  level_ = level;
  if (level.clipped) sinceClip_.start();
  if (!sincePeak_.isValid() || sincePeak_.elapsed() > kPeakHoldMs || level.peakDbfs >= peakHold_) {
    peakHold_ = level.peakDbfs;
    sincePeak_.start();
  }
  if (drawnValid_ && lookNow() == drawn_) return;
  drawnValid_ = false;
  ++redrawsAsked_;
  update();
}

bool LevelMeter::clipShown() const { return sinceClip_.isValid() && sinceClip_.elapsed() < kClipHoldMs; }

QString LevelMeter::text() const {
  if (clipShown()) return tr("CLIP");
  if (level_.rmsDbfs <= InputLevel::kSilence) return tr("silent");
  return tr("%1 dBFS").arg(std::lround(level_.rmsDbfs));
}

int LevelMeter::barWidth() const { return width() - kTextWidth; }

int LevelMeter::xOf(double dbfs, int width) const {
  const double place = std::clamp((dbfs - kBottomDbfs) / -kBottomDbfs, 0.0, 1.0);
  return static_cast<int>(std::lround(place * (width - 1)));
}

LevelMeter::Look LevelMeter::lookNow() const {
  Look look;
  look.level = xOf(level_.rmsDbfs, barWidth());
  look.peak = xOf(peakHold_, barWidth());
  look.colour = level_.clipped ? 2 : level_.peakDbfs > -3.0 ? 1 : 0;
  look.clip = clipShown();
  // The figure by what it says; its text is only made when that changes.
  look.figure = look.clip                                ? kClipFigure
                : level_.rmsDbfs <= InputLevel::kSilence ? kSilentFigure
                                                         : std::lround(level_.rmsDbfs);
  return look;
}

void LevelMeter::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new font or palette draws the figure again.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
      event->type() == QEvent::StyleChange) {
    figure_ = QPixmap();
    drawnValid_ = false;
    update();
  }
}

void LevelMeter::paintEvent(QPaintEvent*) {
  const Look look = lookNow();
  QPainter painter(this);
  const int barWidth = this->barWidth();
  const QRect bar(0, 2, barWidth, height() - 4);
  painter.fillRect(QRect(0, 0, barWidth, height()), palette().window());
  painter.fillRect(bar, QColor(20, 20, 20));
  painter.fillRect(QRect(bar.left(), bar.top(), look.level, bar.height()), kBarColours[look.colour]);
  painter.setPen(Qt::white);
  painter.drawLine(look.peak, bar.top(), look.peak, bar.bottom());
  painter.setPen(QColor(120, 120, 120));
  for (int db = -50; db < 0; db += 10) {
    const int x = xOf(db, barWidth);
    painter.drawLine(x, bar.bottom() - 2, x, bar.bottom());
  }

  // The figure: laid out and drawn once for each text, then copied.
  const QRect area(barWidth, 0, width() - barWidth, height());
  const qreal ratio = devicePixelRatioF();
  if (figure_.isNull() || look.figure != drawn_.figure || figure_.size() != area.size() * ratio) {
    figure_ = QPixmap(area.size() * ratio);
    figure_.setDevicePixelRatio(ratio);
    QPainter text(&figure_);
    text.setFont(font());
    text.fillRect(QRect(QPoint(0, 0), area.size()), palette().window());
    const QRect textRect(4, 0, kTextWidth - 4, height());
    if (look.clip) {
      text.fillRect(textRect, QColor(200, 0, 0));
      text.setPen(Qt::white);
    } else {
      text.setPen(palette().windowText().color());
    }
    text.drawText(textRect, Qt::AlignCenter, this->text());
  }
  painter.drawPixmap(area.topLeft(), figure_);
  drawn_ = look;
  drawnValid_ = true;
}

}  // namespace kal
