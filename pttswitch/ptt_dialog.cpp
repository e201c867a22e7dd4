/*
 * Builds the fixed-size push-to-talk window and routes its buttons. TX and RX go to RadioKeying
 * while that is connected, and otherwise to the PttController that drives DTR and RTS. Set comport
 * first ends any radio connection. It then either hands text beginning with cat: or rigctld: to
 * RadioKeying, or opens the serial port. Failures show in an application-modal box that does not
 * block, and closing or destroying the window releases both the radio and the port.
 */
#include "pttswitch/ptt_dialog.h"
#include "pttswitch/radio_keying.h"

#include "platform/serial/present_ports.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <cstdio>

#include "platform/dialogs/dialog_font_units.h"

namespace kal {
namespace {

const char* const kPortHelp =
    "Serial port of the radio interface:\n"
    "a device path as typed, for example /dev/ttyUSB0,\n"
    "or a number N for COM N, which is /dev/ttyS(N-1).\n"
    "TX asserts DTR and RTS, RX drops both.\n"
    "Or key by the radio's commands: cat:MODEL:DEVICE[:SPEED]\n"
    "or rigctld:HOST:PORT (right-click to choose the radio).";

}  // namespace

// These flags leave out the minimize and maximize buttons.
PttDialog::PttDialog(SerialPort& port, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      controller_(port) {
  setWindowTitle(QStringLiteral("PTT toggle"));
  setToolTip(QString::fromLatin1(kPortHelp));
  QFont dialogFont;
  dialogFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                          QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  dialogFont.setPointSize(8);
  setFont(dialogFont);
  // All positions below are in dialog units of this font, which dialogRect and dialogSize turn
  // into pixels.
  const DialogBaseUnits base = dialogBaseUnits(dialogFont);

  // Created in this order, which is also the tab order.
  portEdit_ = new QLineEdit(QString::fromLatin1(PttController::kStartPortText), this);
  portEdit_->setObjectName(QStringLiteral("portEdit"));
  // The ports present, as a drop-down; typed text is taken as it stands.
  QAction* list = portEdit_->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  list->setObjectName(QStringLiteral("portList"));
  list->setToolTip(QStringLiteral("Serial ports present"));
  connect(list, &QAction::triggered, this, &PttDialog::showPorts);
  // The tooltip mirrors the text, so a path wider than the box can still be read.
  connect(portEdit_, &QLineEdit::textChanged, portEdit_, [this](const QString& text) { portEdit_->setToolTip(text); });
  // Wider than the original 20 units, so that a whole device path shows.
  portEdit_->setGeometry(dialogRect(QRect(50, 45, 70, 14), base));

  closeButton_ = new QPushButton(QStringLiteral("&Close"), this);
  closeButton_->setObjectName(QStringLiteral("closeButton"));
  closeButton_->setGeometry(dialogRect(QRect(0, 60, 120, 14), base));
  // As the default button, Close takes Enter unless another button has focus.
  closeButton_->setDefault(true);

  txButton_ = new QPushButton(QStringLiteral("TX"), this);
  txButton_->setObjectName(QStringLiteral("txButton"));
  txButton_->setGeometry(dialogRect(QRect(0, 0, 60, 40), base));

  rxButton_ = new QPushButton(QStringLiteral("RX"), this);
  rxButton_->setObjectName(QStringLiteral("rxButton"));
  rxButton_->setGeometry(dialogRect(QRect(60, 0, 60, 40), base));

  setComportButton_ = new QPushButton(QStringLiteral("Set comport"), this);
  setComportButton_->setObjectName(QStringLiteral("setComportButton"));
  setComportButton_->setGeometry(dialogRect(QRect(0, 45, 50, 14), base));

  // 120 by 75 units: the 40-unit TX/RX row at 0, the 14-unit port row at 45 and Close at 60.
  setFixedSize(dialogSize(QSize(120, 75), base));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // TX and RX stay disabled until a port or a radio opens.
  txButton_->setEnabled(false);
  rxButton_->setEnabled(false);

  connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
  // TX stays pressed and red while keyed, until RX (or another port) releases it.
  txButton_->setCheckable(true);
  txButton_->setStyleSheet(QStringLiteral("QPushButton:checked { background-color: #c62828; color: white; }"));
  // Keyed by the radio's commands instead, TX shows what the radio reports.
  radio_ = new RadioKeying(*this, *portEdit_, *txButton_, *rxButton_);
  connect(radio_, &RadioKeying::radioChosen, this, &PttDialog::setComport);
  connect(txButton_, &QPushButton::clicked, this, [this] {
    // Radio keying bypasses the serial lines; the return only leaves the lambda.
    if (radio_->active()) return radio_->transmit();
    controller_.transmit();
    // Here the window marks itself keyed; with a radio, readBack sets the button instead.
    showKeyed(true);
  });
  connect(rxButton_, &QPushButton::clicked, this, [this] {
    if (radio_->active()) return radio_->receive();
    controller_.receive();
    showKeyed(false);
  });
  connect(setComportButton_, &QPushButton::clicked, this, &PttDialog::setComport);
}

// Both are closed here and in done, so they are released whichever runs first.
PttDialog::~PttDialog() {
  radio_->close();
  controller_.closePort();
}

void PttDialog::done(int result) {
  radio_->close();
  controller_.closePort();
  QDialog::done(result);
}

void PttDialog::showPorts() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("portMenu"));
  // The menu deletes itself when closed, so each press builds a new one.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // An injected lister replaces the machine's port scan.
  const std::vector<std::string> ports = listPorts_ ? listPorts_() : presentSerialPorts();
  for (const std::string& port : ports) {
    const QString path = QString::fromStdString(port);
    menu->addAction(path, this, [this, path] { portEdit_->setText(path); });
  }
  // An empty list still pops up, with one disabled entry that says so.
  if (ports.empty()) menu->addAction(QStringLiteral("No serial ports found"))->setEnabled(false);
  menu->popup(portEdit_->mapToGlobal(QPoint(0, portEdit_->height())));
}

void PttDialog::showKeyed(bool keyed) {
  txButton_->setChecked(keyed);
  txButton_->setToolTip(keyed ? QStringLiteral("Keyed: press RX to release") : QString());
}

void PttDialog::setComport() {
  // Any radio connection ends before the text is read, so only one way of keying is active.
  radio_->close();
  if (RadioKeying::namesRadio(portEdit_->text())) {
    controller_.closePort();
    showKeyed(false);
    radio_->connectTo(portEdit_->text());
    return;
  }
  const bool opened = controller_.setComport(portEdit_->text().toStdString());
  showKeyed(false);  // the port held before is closed either way
  if (!opened) {
    showFailure();
    return;
  }
  // Only reached on success, where linesEnabled is true; after a failure the buttons keep the
  // state they had.
  txButton_->setEnabled(controller_.linesEnabled());
  rxButton_->setEnabled(controller_.linesEnabled());
}

// The message box keeps the rest of the program waiting for OK but returns at
// once, so no nested event loop runs inside a button handler.
void PttDialog::showFailure() {
  auto* box = new QMessageBox(QMessageBox::Critical, QString::fromLatin1(kFailureCaption),
                              QString::fromLatin1(kFailureText), QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("comportFailure"));
  // The box keeps its one text; which device and why are in its details.
  const QString detail = QString::fromStdString(controller_.failureDetail());
  box->setDetailedText(detail);
  std::fprintf(stderr, "kalkey: %s\n", detail.toLocal8Bit().constData());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  box->show();
}

}  // namespace kal
