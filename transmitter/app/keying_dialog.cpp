/*
 * Builds a dialog with a keying check box, a key setup widget and lead and tail spin boxes in
 * milliseconds; the check box enables or disables the other three. Accept checks the key method
 * only when keying is on and keeps the dialog open with a warning if the method is invalid. The
 * caller reads keying(), method() and timing() once the dialog was accepted.
 */
#include "transmitter/app/keying_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/key_setup/key_setup_widget.h"

namespace kal {

KeyingDialog::KeyingDialog(bool keying, const std::optional<KeyMethod>& method, const KeyTiming& timing,
                           QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(tr("Keying"));
  keying_ = new QCheckBox(tr("Key the transmitter while sending"));
  keying_->setObjectName("keyWhileSending");
  keying_->setChecked(keying);
  setup_ = new KeySetupWidget(KeySetupWidget::Ways::All);
  if (method) setup_->setMethod(*method);
  // Each box runs from 0 to 5000 ms in steps of 50; QSpinBox clamps a starting value outside that
  // range.
  auto spin = [](const char* name, int value) {
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(0, 5000);
    box->setSingleStep(50);
    box->setSuffix(tr(" ms"));
    box->setValue(value);
    return box;
  };
  lead_ = spin("leadTime", timing.leadMs);
  lead_->setToolTip(tr("Keyed this long before the first sample of the signal"));
  tail_ = spin("tailTime", timing.tailMs);
  tail_->setToolTip(tr("Released this long after the last sample has left the sound card"));
  auto* times = new QFormLayout;
  times->addRow(tr("Lead time:"), lead_);
  times->addRow(tr("Tail time:"), tail_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(keying_);
  layout->addWidget(setup_);
  layout->addLayout(times);
  layout->addWidget(buttons);
  auto enable = [this](bool on) {
    setup_->setEnabled(on);
    lead_->setEnabled(on);
    tail_->setEnabled(on);
  };
  connect(keying_, &QCheckBox::toggled, this, enable);
  // Run once by hand because toggled fires only on a change, and the controls must start matching
  // the initial check state.
  enable(keying);
}

bool KeyingDialog::keying() const { return keying_->isChecked(); }

KeyTiming KeyingDialog::timing() const {
  KeyTiming timing;
  timing.leadMs = lead_->value();
  timing.tailMs = tail_->value();
  return timing;
}

void KeyingDialog::accept() {
  // With keying off, method_ is left as it was, which is why method() is only meaningful after an
  // accept with keying on.
  if (keying()) {
    QString error;
    const auto method = setup_->method(&error);
    if (!method) {
      QMessageBox::warning(this, windowTitle(), error);
      // Returning without QDialog::accept leaves the dialog open so the user can correct the
      // method.
      return;
    }
    method_ = *method;
  }
  QDialog::accept();
}

}  // namespace kal
