/*
 * Lists the given devices in order, so list row i stands for devices_[i], and chosen() maps the
 * current row back to that device. OK stays disabled when there are no devices. The mixer button
 * is enabled only when pavucontrol is found on the search path.
 */
#include "transmitter/app/output_device_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMediaDevices>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace kal {

OutputDeviceDialog::OutputDeviceDialog(const QList<QAudioDevice>& devices, const QAudioDevice& current, QWidget* parent)
    : QDialog(parent), devices_(devices) {
  setWindowTitle(tr("Sound output"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Play the picture signal on:")));
  list_ = new QListWidget;
  list_->setObjectName("outputDevices");
  // A null current marks the default output; if no listed device matches, the first row is
  // selected below.
  const QAudioDevice marked = current.isNull() ? QMediaDevices::defaultAudioOutput() : current;
  for (const QAudioDevice& device : devices_) {
    list_->addItem(device.description());
    // Devices are matched by id. Each match moves the selection, so when several share an id the
    // last one is marked.
    if (device.id() == marked.id()) list_->setCurrentRow(list_->count() - 1);
  }
  if (list_->currentRow() < 0 && list_->count() > 0) list_->setCurrentRow(0);
  layout->addWidget(list_);
  if (devices_.isEmpty()) layout->addWidget(new QLabel(tr("No sound output device found.")));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  mixer_ = buttons->addButton(tr("Levels in the mixer..."), QDialogButtonBox::ActionRole);
  mixer_->setObjectName("mixer");
  const QString mixer = mixerProgram();
  mixer_->setEnabled(!mixer.isEmpty());
  mixer_->setToolTip(mixer.isEmpty() ? tr("pavucontrol is not installed") : tr("Opens pavucontrol's playback tab"));
  // The mixer's playback tab, where this program's stream level is set.
  connect(mixer_, &QPushButton::clicked, this, [mixer] { QProcess::startDetached(mixer, {"--tab=1"}); });
  buttons->button(QDialogButtonBox::Ok)->setEnabled(!devices_.isEmpty());
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  layout->addWidget(buttons);
}

QAudioDevice OutputDeviceDialog::chosen() const {
  const int row = list_->currentRow();
  // No selection gives row -1 and thus a null device.
  return row >= 0 && row < devices_.size() ? devices_.at(row) : QAudioDevice();
}

QString OutputDeviceDialog::mixerProgram() { return QStandardPaths::findExecutable("pavucontrol"); }

}  // namespace kal
