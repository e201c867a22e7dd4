/*
 * Builds the sending controls: a tool button whose menu holds the send, stop and keying actions,
 * and a rich-text label showing the controller's state. Menu actions call SendController, and
 * failures become message() lines for the status bar. The controller's changed signal redraws the
 * label and keying check mark through showState(), and its stopped signal reports either the
 * periods sent or the error. The way of keying chosen last is kept in method_, so the check mark
 * can turn keying back on without asking again.
 */
#include "transmitter/app/send_panel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "transmitter/app/keying_dialog.h"
#include "transmitter/app/send_controller.h"

namespace kal {

namespace {

// Only n == 1 takes the singular, so 0 reads "0 picture periods".
QString periodsText(std::int64_t n) {
  return n == 1 ? QObject::tr("1 picture period") : QObject::tr("%1 picture periods").arg(n);
}

}  // namespace

SendPanel::SendPanel(SendController& send, QWidget* window) : QWidget(window), send_(send) {
  setObjectName("sendPanel");
  auto* menu = new QMenu(this);
  // Each action goes both into the menu and onto the window, and the lambda returns it so the send
  // actions can be collected.
  auto add = [&](const QString& text, const char* name, const QKeySequence& shortcut, void (SendPanel::*slot)()) {
    QAction* action = menu->addAction(text, this, slot);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    window->addAction(action);  // the shortcut works wherever the focus is
    return action;
  };
  // Only these three go into sendActions_, so setSendingAvailable(false) leaves Stop and the
  // keying entries usable.
  sendActions_ << add(tr("Send picture"), "sendPicture", QKeySequence(Qt::CTRL | Qt::Key_Return),
                      &SendPanel::sendPicture)
               << add(tr("Send periods..."), "sendPeriods", QKeySequence(), &SendPanel::sendPeriods)
               << add(tr("Send continuously"), "sendContinuously", QKeySequence(), &SendPanel::sendContinuously);
  add(tr("Stop"), "stopSending", QKeySequence(Qt::Key_Escape), &SendPanel::stop);
  menu->addSeparator();
  keyWhileSending_ = menu->addAction(tr("Key the transmitter while sending"));
  keyWhileSending_->setObjectName("keyWhileSending");
  keyWhileSending_->setCheckable(true);
  // Wired to triggered(bool) rather than made through add(), so toggleKeying receives the new
  // check state.
  connect(keyWhileSending_, &QAction::triggered, this, &SendPanel::toggleKeying);
  add(tr("Keying..."), "keyingSetup", QKeySequence(), &SendPanel::setUpKeying);

  button_ = new QToolButton(this);
  button_->setObjectName("sendButton");
  button_->setText(tr("Send"));
  button_->setMenu(menu);
  button_->setPopupMode(QToolButton::InstantPopup);
  button_->setAutoRaise(true);
  state_ = new QLabel(this);
  state_->setObjectName("txState");
  state_->setTextFormat(Qt::RichText);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(state_);
  layout->addWidget(button_);

  connect(&send_, &SendController::changed, this, &SendPanel::showState);
  connect(&send_, &SendController::stopped, this, [this](const QString& error) {
    emit message(error.isEmpty() ? tr("Sent %1").arg(periodsText(send_.periodsSent())) : error);
  });
  // Fills the label and tooltip before the controller has changed anything.
  showState();
}

void SendPanel::setSendingAvailable(bool available) {
  for (QAction* action : sendActions_) action->setEnabled(available);
}

QString SendPanel::stateText() const { return state_->text(); }

void SendPanel::showState() {
  // The check mark follows the controller's key and not the click, so a failed or cancelled
  // attempt unchecks it again.
  keyWhileSending_->setChecked(send_.key() != nullptr);
  QString text;
  if (send_.keyed())
    text = QStringLiteral("<span style=\"color:#e00000\">&#9679;</span>&nbsp;<b>TX</b>");
  else if (send_.key())
    text = QStringLiteral("<span style=\"color:#808080\">&#9675;</span>&nbsp;RX");
  const std::int64_t sent = send_.periodsSent();
  // The count gets a separator only after a mark. With no key and 3 periods sent the label is "3";
  // while keyed it is the TX mark, a space, then "3".
  if (sent > 0) text += (text.isEmpty() ? QString() : QStringLiteral("&nbsp;")) + QString::number(sent);
  state_->setText(text);
  QString tip = send_.key() ? tr("Keying %1").arg(QString::fromStdString(send_.key()->name())) : tr("Sent unkeyed");
  tip += "\n" + tr("%1 sent").arg(periodsText(sent));
  state_->setToolTip(tip);
}

void SendPanel::sendPicture() {
  QString error;
  if (!send_.sendPeriods(1, &error)) emit message(tr("Cannot send: %1").arg(error));
}

void SendPanel::sendPeriods() {
  bool ok = false;
  const int periods =
      QInputDialog::getInt(this, tr("Send periods"), tr("Picture periods to send (1.28 s each):"), 4, 1, 10000, 1, &ok);
  // A cancelled dialog sends nothing and shows no message.
  if (!ok) return;
  QString error;
  if (!send_.sendPeriods(periods, &error)) emit message(tr("Cannot send: %1").arg(error));
}

void SendPanel::sendContinuously() {
  QString error;
  if (!send_.sendContinuously(&error)) emit message(tr("Cannot send: %1").arg(error));
}

void SendPanel::stop() { send_.stop(); }

void SendPanel::toggleKeying(bool on) {
  if (!on) {
    send_.setKey(nullptr, send_.timing());
    return;
  }
  // With no method chosen yet, the dialog is opened instead. showState then sets the check mark to
  // what the dialog produced.
  if (!method_) {
    setUpKeying();
    showState();
    return;
  }
  QString error;
  if (!send_.setKey(*method_, send_.timing(), &error)) emit message(error);
  showState();
}

void SendPanel::setUpKeying() {
  // The first argument is true when a key is active or no method has been chosen yet.
  KeyingDialog dialog(send_.key() != nullptr || !method_, method_, send_.timing(), this);
  if (dialog.exec() != QDialog::Accepted) {
    showState();
    return;
  }
  // Accepting with keying off clears the key but keeps the new timing and the last method.
  if (!dialog.keying()) {
    send_.setKey(nullptr, dialog.timing());
    return;
  }
  method_ = dialog.method();
  QString error;
  if (!send_.setKey(*method_, dialog.timing(), &error)) emit message(error);
  showState();
}

}  // namespace kal
