#include "pttswitch/ptt_dialog.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "platform/dialogs/dialog_font_units.h"

namespace kal {
namespace {

const char* const kPortHelp =
    "Serial port of the radio interface:\n"
    "a device path as typed, for example /dev/ttyUSB0,\n"
    "or a number N for COM N, which is /dev/ttyS(N-1).\n"
    "TX asserts DTR and RTS, RX drops both.";

} // namespace

PttDialog::PttDialog(SerialPort& port, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , controller_(port)
{
    setWindowTitle(QStringLiteral("PTT toggle"));
    setToolTip(QString::fromLatin1(kPortHelp));
    QFont dialogFont;
    dialogFont.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                             QStringLiteral("Liberation Sans"), QStringLiteral("Arial") });
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    const DialogBaseUnits base = dialogBaseUnits(dialogFont);

    // Created in this order, which is also the tab order.
    portEdit_ = new QLineEdit(QString::fromLatin1(PttController::kStartPortText), this);
    portEdit_->setObjectName(QStringLiteral("portEdit"));
    portEdit_->setGeometry(dialogRect(QRect(60, 45, 20, 14), base));

    closeButton_ = new QPushButton(QStringLiteral("&Close"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setGeometry(dialogRect(QRect(0, 60, 80, 14), base));
    closeButton_->setDefault(true);

    txButton_ = new QPushButton(QStringLiteral("TX"), this);
    txButton_->setObjectName(QStringLiteral("txButton"));
    txButton_->setGeometry(dialogRect(QRect(0, 0, 40, 40), base));

    rxButton_ = new QPushButton(QStringLiteral("RX"), this);
    rxButton_->setObjectName(QStringLiteral("rxButton"));
    rxButton_->setGeometry(dialogRect(QRect(40, 0, 40, 40), base));

    setComportButton_ = new QPushButton(QStringLiteral("Set comport"), this);
    setComportButton_->setObjectName(QStringLiteral("setComportButton"));
    setComportButton_->setGeometry(dialogRect(QRect(0, 45, 60, 14), base));

    setFixedSize(dialogSize(QSize(80, 75), base));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    txButton_->setEnabled(false);
    rxButton_->setEnabled(false);

    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(txButton_, &QPushButton::clicked, this, [this] { controller_.transmit(); });
    connect(rxButton_, &QPushButton::clicked, this, [this] { controller_.receive(); });
    connect(setComportButton_, &QPushButton::clicked, this, &PttDialog::setComport);
}

PttDialog::~PttDialog()
{
    controller_.closePort();
}

void PttDialog::done(int result)
{
    controller_.closePort();
    QDialog::done(result);
}

void PttDialog::setComport()
{
    if (!controller_.setComport(portEdit_->text().toStdString())) {
        showFailure();
        return;
    }
    txButton_->setEnabled(controller_.linesEnabled());
    rxButton_->setEnabled(controller_.linesEnabled());
}

// The message box keeps the rest of the program waiting for OK but returns at
// once, so no nested event loop runs inside a button handler.
void PttDialog::showFailure()
{
    auto* box = new QMessageBox(QMessageBox::Critical, QString::fromLatin1(kFailureCaption),
                                QString::fromLatin1(kFailureText), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("comportFailure"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

} // namespace kal
