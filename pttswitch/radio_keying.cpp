/*
 * Lets the push-to-talk window key a radio by its commands instead of the serial lines. A
 * right-click action opens a chooser that writes the chosen method into the port text and emits
 * radioChosen. connectTo parses text beginning with cat: or rigctld: and opens a transmitter key,
 * while transmit and receive send key on or off. A 500 ms timer reads the radio's reported state
 * back into the TX button. close stops the timer and restores the window; errors show in warning
 * boxes that do not block.
 */
#include "pttswitch/radio_keying.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "keying/key_method.h"
#include "platform/key_setup/key_setup_widget.h"

namespace kal {

namespace {

constexpr int kReadBackMs = 500;

// Only text with one of the two prefixes is parsed; other text yields nothing and leaves error
// untouched.
std::optional<KeyMethod> radioMethod(const QString& portText, std::string* error) {
  if (!RadioKeying::namesRadio(portText)) return std::nullopt;
  return parseKeyMethod(portText.toStdString(), error);
}

}  // namespace

RadioKeying::RadioKeying(QDialog& window, QLineEdit& portEdit, QPushButton& tx, QPushButton& rx)
    : QObject(&window), window_(window), portEdit_(portEdit), tx_(tx), rx_(rx) {
  auto* choose = new QAction(tr("Key by the radio's commands (CAT, hamlib)..."), &window_);
  choose->setObjectName("chooseRadio");
  connect(choose, &QAction::triggered, this, &RadioKeying::chooseRadio);
  window_.addAction(choose);
  // ActionsContextMenu makes the window's actions its right-click menu.
  window_.setContextMenuPolicy(Qt::ActionsContextMenu);
  readBack_.setInterval(kReadBackMs);
  connect(&readBack_, &QTimer::timeout, this, &RadioKeying::readBack);
}

RadioKeying::~RadioKeying() { close(); }

bool RadioKeying::namesRadio(const QString& portText) {
  return portText.startsWith(QLatin1String("cat:")) || portText.startsWith(QLatin1String("rigctld:"));
}

bool RadioKeying::connectTo(const QString& portText) {
  // Ends any earlier key before parsing, so a failed connect leaves none.
  close();
  std::string error;
  const auto method = radioMethod(portText, &error);
  if (!method) {
    showError(QString::fromStdString(error));
    return false;
  }
  auto key = makeTransmitterKey(*method);
  if (!key->open(&error)) {
    showError(QString::fromStdString(error));
    return false;
  }
  // Stored only once it has opened, so key_ never holds a key that failed to open.
  key_ = std::move(key);
  tx_.setEnabled(true);
  rx_.setEnabled(true);
  window_.setWindowTitle(tr("PTT toggle") + " - " + QString::fromStdString(key_->name()));
  // Reads once right away, so the button shows the state before the first tick.
  readBack();
  readBack_.start();
  return true;
}

void RadioKeying::close() {
  readBack_.stop();
  // The timer stops even without a key; a second close does nothing more.
  if (!key_) return;
  key_->close();
  key_.reset();
  shown_ = KeyState::Unknown;
  tx_.setChecked(false);
  tx_.setToolTip(QString());
  window_.setWindowTitle(tr("PTT toggle"));
}

void RadioKeying::transmit() {
  if (!key_) return;
  std::string error;
  if (!key_->keyOn(&error)) showError(QString::fromStdString(error));
  // Reads back even after an error, so the button shows what the radio reports rather than what
  // was asked.
  readBack();
}

void RadioKeying::receive() {
  if (!key_) return;
  std::string error;
  if (!key_->keyOff(&error)) showError(QString::fromStdString(error));
  readBack();
}

// The radio's own word on whether it transmits: red "TX" while it does.
void RadioKeying::readBack() {
  if (!key_) return;
  shown_ = key_->state();
  // Exposes the state as text on the button.
  tx_.setProperty("radioState", shown_ == KeyState::On ? "on" : shown_ == KeyState::Off ? "off" : "unknown");
  tx_.setChecked(shown_ == KeyState::On);  // pressed and red while it transmits
  const QString said = shown_ == KeyState::On    ? tr("transmitting")
                       : shown_ == KeyState::Off ? tr("receiving")
                                                 : tr("no answer");
  tx_.setToolTip(tr("%1: %2").arg(QString::fromStdString(key_->name()), said));
}

void RadioKeying::showError(const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Warning, tr("Radio"), text, QMessageBox::Ok, &window_);
  box->setObjectName("radioFailure");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  box->show();
}

void RadioKeying::chooseRadio() {
  QDialog dialog(&window_);
  dialog.setWindowTitle(tr("Radio"));
  auto* setup = new KeySetupWidget(KeySetupWidget::Ways::HamlibOnly);
  std::string ignored;
  if (const auto method = radioMethod(portEdit_.text(), &ignored)) setup->setMethod(*method);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(setup);
  layout->addWidget(buttons);
  for (;;) {
    // The chooser reopens until its method is valid or the user cancels; cancelling returns
    // without emitting.
    if (dialog.exec() != QDialog::Accepted) return;
    QString error;
    if (const auto method = setup->method(&error)) {
      // The method's text goes into the port edit, which the window's setComport reads on
      // radioChosen.
      portEdit_.setText(QString::fromStdString(method->text()));
      break;
    }
    QMessageBox::warning(&dialog, dialog.windowTitle(), error);
  }
  emit radioChosen();
}

}  // namespace kal
