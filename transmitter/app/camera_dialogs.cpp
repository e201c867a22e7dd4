/*
 * Builds the two camera dialogs, each an editable combo box in a form with OK and Cancel, both
 * seeded from a copy of the current CameraSettings. settings() is meant to be read after the
 * dialog closes and returns that copy with only the edited field replaced. The source dialog
 * replaces format and device when the typed text parses as an input. The format dialog replaces
 * the capture size and keeps OK disabled while the text is no size.
 */
#include "transmitter/app/camera_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace kal {

namespace {

// Shown in the size list for an empty videoSize, and chosenSize() maps it back to "". Both places
// compare it after tr(), so the two still match once translated.
const char* const kDefaultSize = "Driver default";

// The button box is parented to the dialog, which owns and deletes it, and its two signals end the
// dialog with accept or reject.
QDialogButtonBox* okCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

VideoSourceDialog::VideoSourceDialog(const CameraSettings& current, QWidget* parent)
    : QDialog(parent), current_(current), device_(new QComboBox(this)) {
  setWindowTitle(tr("Video source"));
  device_->setEditable(true);
  // The video devices present now; another input can be typed as FORMAT:URL.
  const QStringList devices = QDir("/dev").entryList({"video*"}, QDir::System, QDir::Name);
  for (const QString& name : devices) device_->addItem("/dev/" + name);
  // A v4l2 input is shown as its bare device path, so it matches the /dev entries listed above.
  // Any other format is shown as FORMAT:DEVICE, for example lavfi:testsrc.
  const QString shown = current.format == "v4l2" ? QString::fromStdString(current.device)
                                                 : QString::fromStdString(current.format + ":" + current.device);
  // The current input goes to the top when the scan did not list it, such as a non-v4l2 input or a
  // device now gone, so the list always holds it.
  if (device_->findText(shown) < 0) device_->insertItem(0, shown);
  device_->setCurrentText(shown);
  device_->setMinimumContentsLength(24);
  auto* form = new QFormLayout(this);
  form->addRow(tr("&Device:"), device_);
  form->addRow(okCancel(this));
}

CameraSettings VideoSourceDialog::settings() const {
  CameraSettings chosen = current_;
  CameraSettings parsed;
  // Text that does not parse leaves format and device as they were, and videoSize always comes
  // from the current settings.
  if (CameraSettings::parse(device_->currentText().trimmed().toStdString(), parsed)) {
    chosen.format = parsed.format;
    chosen.device = parsed.device;
  }
  return chosen;
}

VideoFormatDialog::VideoFormatDialog(const CameraSettings& current, QWidget* parent)
    : QDialog(parent), current_(current), size_(new QComboBox(this)) {
  setWindowTitle(tr("Video format"));
  size_->setEditable(true);
  size_->addItems({tr(kDefaultSize), "160x120", "176x144", "320x240", "352x288", "640x480", "800x600", "1280x720"});
  size_->setCurrentText(current.videoSize.empty() ? tr(kDefaultSize) : QString::fromStdString(current.videoSize));
  auto* form = new QFormLayout(this);
  form->addRow(tr("Capture &size:"), size_);
  auto* buttons = okCancel(this);
  form->addRow(buttons);
  // Each edit enables or disables OK according to whether chosenSize() accepts the new text.
  connect(size_, &QComboBox::currentTextChanged, this,
          [this, buttons] { buttons->button(QDialogButtonBox::Ok)->setEnabled(chosenSize().has_value()); });
}

std::optional<std::string> VideoFormatDialog::chosenSize() const {
  const QString text = size_->currentText().trimmed();
  if (text == tr(kDefaultSize) || text.isEmpty()) return std::string();
  // One to five digits on each side, with no leading zero: 640x480 passes, while 0x480, 640X480
  // and "640 x 480" fail.
  if (QRegularExpression("^[1-9][0-9]{0,4}x[1-9][0-9]{0,4}$").match(text).hasMatch()) return text.toStdString();
  return std::nullopt;  // not a size: OK stays disabled
}

CameraSettings VideoFormatDialog::settings() const {
  CameraSettings chosen = current_;
  // An empty optional keeps the current size, but "" is a real value: it is stored and selects the
  // driver's default.
  if (auto size = chosenSize()) chosen.videoSize = *size;
  return chosen;
}

}  // namespace kal
