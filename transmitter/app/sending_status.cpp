/*
 * Shows in one label whether pictures are going out. Idle text comes with a default or given
 * tooltip; sending shows red bold text with the period count and level.
 */
#include "transmitter/app/sending_status.h"

namespace kal {

SendingStatus::SendingStatus(QWidget* parent) : QLabel(parent) {
  setObjectName("sendingStatus");
  // Starts idle with the default tooltip.
  showIdle(QString());
}

void SendingStatus::showIdle(const QString& why) {
  setText(tr("Idle"));
  setToolTip(why.isEmpty() ? tr("Nothing is being sent") : why);
  // Clears the red style left by showSending.
  setStyleSheet(QString());
}

void SendingStatus::showSending(std::int64_t periods, const OutputLevel& level, const QString& where) {
  // A peak at or below -200 dB is shown as silent; otherwise the RMS level is shown with one
  // decimal.
  setText(level.peakDb <= -200 ? tr("Sending %1, silent").arg(periods)
                               : tr("Sending %1, %2 dB").arg(periods).arg(level.rmsDb, 0, 'f', 1));
  setToolTip(tr("Sending to %1: %2 picture periods, level %3")
                 .arg(where)
                 .arg(periods)
                 .arg(QString::fromStdString(outputLevelText(level))));
  setStyleSheet(QStringLiteral("color: #b71c1c; font-weight: bold;"));
}

}  // namespace kal
