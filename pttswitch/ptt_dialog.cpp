#include "pttswitch/ptt_dialog.h"
#include "pttswitch/radio_keying.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace kal {
namespace {

// Dialog layouts are given in dialog units: a quarter of the font's average
// character width across, an eighth of its height down.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        const int alphabet = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        baseX_ = (alphabet / 26 + 1) / 2;
        baseY_ = metrics.height();
    }
    int x(int units) const { return (units * baseX_ + 2) / 4; }
    int y(int units) const { return (units * baseY_ + 4) / 8; }
    QRect rect(int left, int top, int width, int height) const
    {
        return QRect(x(left), y(top), x(left + width) - x(left), y(top + height) - y(top));
    }

private:
    int baseX_ = 0;
    int baseY_ = 0;
};

const char* const kPortHelp =
    "Serial port of the radio interface:\n"
    "a device path as typed, for example /dev/ttyUSB0,\n"
    "or a number N for COM N, which is /dev/ttyS(N-1).\n"
    "TX asserts DTR and RTS, RX drops both.\n"
    "Or key by the radio's commands: cat:MODEL:DEVICE[:SPEED]\n"
    "or rigctld:HOST:PORT (right-click to choose the radio).";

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
    const DialogUnits units(dialogFont);

    // Created in this order, which is also the tab order.
    portEdit_ = new QLineEdit(QString::fromLatin1(PttController::kStartPortText), this);
    portEdit_->setObjectName(QStringLiteral("portEdit"));
    portEdit_->setGeometry(units.rect(60, 45, 20, 14));

    closeButton_ = new QPushButton(QStringLiteral("&Close"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setGeometry(units.rect(0, 60, 80, 14));
    closeButton_->setDefault(true);

    txButton_ = new QPushButton(QStringLiteral("TX"), this);
    txButton_->setObjectName(QStringLiteral("txButton"));
    txButton_->setGeometry(units.rect(0, 0, 40, 40));

    rxButton_ = new QPushButton(QStringLiteral("RX"), this);
    rxButton_->setObjectName(QStringLiteral("rxButton"));
    rxButton_->setGeometry(units.rect(40, 0, 40, 40));

    setComportButton_ = new QPushButton(QStringLiteral("Set comport"), this);
    setComportButton_->setObjectName(QStringLiteral("setComportButton"));
    setComportButton_->setGeometry(units.rect(0, 45, 60, 14));

    setFixedSize(units.x(80), units.y(75));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    txButton_->setEnabled(false);
    rxButton_->setEnabled(false);

    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    radio_ = new RadioKeying(*this, *portEdit_, *txButton_, *rxButton_);
    connect(radio_, &RadioKeying::radioChosen, this, &PttDialog::setComport);
    connect(txButton_, &QPushButton::clicked, this, [this] { radio_->active() ? radio_->transmit() : controller_.transmit(); });
    connect(rxButton_, &QPushButton::clicked, this, [this] { radio_->active() ? radio_->receive() : controller_.receive(); });
    connect(setComportButton_, &QPushButton::clicked, this, &PttDialog::setComport);
}

PttDialog::~PttDialog()
{
    radio_->close();
    controller_.closePort();
}

void PttDialog::done(int result)
{
    radio_->close();
    controller_.closePort();
    QDialog::done(result);
}

void PttDialog::setComport()
{
    radio_->close();
    if (RadioKeying::namesRadio(portEdit_->text())) {
        controller_.closePort();
        radio_->connectTo(portEdit_->text());
        return;
    }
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
