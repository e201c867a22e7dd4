/*
 * Qt tests for PttDialog over PosixSerialPort, with pseudo-terminals in place of radio interfaces
 * and kal_fake_modem_* reporting the DTR and RTS changes they receive. Each test builds a fresh
 * Window whose controls are found by object name, so renaming an objectName in the dialog breaks
 * these lookups. The tests cover the starting layout, the port drop-down, failure messages,
 * keying, refusal of a held port and release on close.
 */
#include "platform/serial/fake_pty_modem.h"
#include "platform/serial/posix_serial_port.h"
#include "platform/serial/pseudo_terminal.h"
#include "pttswitch/ptt_dialog.h"
#include "pttswitch/ptt_window_driver.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <sys/ioctl.h>

namespace kal {

// Drives the real dialog over the real serial port code. The modem-control
// ioctls on pseudo-terminals are answered by fake_pty_modem.c, linked in here.
class PttDialogTest : public QObject {
  Q_OBJECT

 private:
  struct Window : PttWindowDriver {
    // The failure box if one is showing; closes it so the next one is fresh.
    bool takeFailure(QString* text, QString* caption, QMessageBox::Icon* icon, QString* detail = nullptr) {
      // A box that is hidden or already closed counts as no failure.
      auto* box = dialog.findChild<QMessageBox*>("comportFailure");
      if (!box || !box->isVisible()) return false;
      *text = box->text();
      if (detail) *detail = box->detailedText();
      *caption = box->windowTitle();
      *icon = box->icon();
      box->close();
      // The box deletes itself on close; flushing deferred deletes now keeps the next findChild
      // from returning this old box.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return true;
    }
  };

 private slots:
  // Clears the fake modem's history and lines before every test.
  void init() { kal_fake_modem_reset(); }

  void startsWithNoPort() {
    Window w;
    w.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.dialog));
    QCOMPARE(w.dialog.windowTitle(), QString("PTT toggle"));
    QCOMPARE(w.edit->text(), QString("1"));
    QCOMPARE(w.close->text(), QString("&Close"));
    QCOMPARE(w.tx->text(), QString("TX"));
    QCOMPARE(w.rx->text(), QString("RX"));
    QCOMPARE(w.set->text(), QString("Set comport"));
    QVERIFY(!w.tx->isEnabled());
    QVERIFY(!w.rx->isEnabled());
    QVERIFY(w.set->isEnabled());
    QVERIFY(w.close->isDefault());
    QVERIFY(w.dialog.toolTip().contains("/dev/ttyUSB0"));
    QVERIFY(w.dialog.toolTip().contains("/dev/ttyS(N-1)"));
    // TX and RX side by side on top, the port row below, "&Close" at the bottom.
    QCOMPARE(w.tx->geometry().size(), w.rx->geometry().size());
    // QRect's right() and bottom() are inclusive, so widgets that touch still pass these strict
    // comparisons without overlapping.
    QVERIFY(w.tx->geometry().right() < w.rx->geometry().left());
    QVERIFY(w.set->geometry().right() < w.edit->geometry().left());
    QVERIFY(w.tx->geometry().bottom() < w.set->geometry().top());
    QVERIFY(w.set->geometry().bottom() < w.close->geometry().top());
    QVERIFY(w.dialog.rect().contains(w.close->geometry()));
    QVERIFY(!(w.dialog.windowFlags() & Qt::WindowMinMaxButtonsHint));
    // Wide enough for a whole device path, with room for the drop-down arrow.
    QVERIFY(w.edit->width() > w.edit->fontMetrics().horizontalAdvance("/dev/ttyUSB10") + 20);
  }

  void portDropDownOffersThePortsPresent() {
    Window w;
    // The lister replaces the machine's scan, so the menu's contents are known.
    w.dialog.setPortLister([] { return std::vector<std::string>{"/dev/serial/by-id/usb-radio", "/dev/ttyUSB7"}; });
    w.dialog.show();
    w.edit->findChild<QAction*>("portList")->trigger();
    auto* menu = w.dialog.findChild<QMenu*>("portMenu");
    QVERIFY(menu);
    QStringList offered;
    for (QAction* a : menu->actions()) offered << a->text();
    QCOMPARE(offered, (QStringList{"/dev/serial/by-id/usb-radio", "/dev/ttyUSB7"}));
    // Picking the second entry copies it into the edit, and the textChanged hookup copies it into
    // the tooltip.
    menu->actions().at(1)->trigger();
    QCOMPARE(w.edit->text(), QString("/dev/ttyUSB7"));
    QCOMPARE(w.edit->toolTip(), QString("/dev/ttyUSB7"));
    menu->close();
    w.edit->setText("/dev/typed-by-hand");  // typed text stays as typed
    QCOMPARE(w.edit->text(), QString("/dev/typed-by-hand"));
  }

  void failedOpenShowsTheMessage_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("detail");
    // Each row lists fragments the failure detail must contain: a missing path gives the
    // no-such-device reason, empty text and COM1 name no device, and /dev/null fails as not a
    // serial line.
    QTest::newRow("missing device") << "/dev/kalkey-no-such-device"
                                    << QStringList{"/dev/kalkey-no-such-device", "no such device"};
    QTest::newRow("empty") << "" << QStringList{"names no port"};
    QTest::newRow("not a port name") << "COM1" << QStringList{"\"COM1\" names no port"};
    QTest::newRow("not a serial line") << "/dev/null" << QStringList{"/dev/null", "not a serial line"};
  }
  void failedOpenShowsTheMessage() {
    QFETCH(QString, text);
    QFETCH(QStringList, detail);
    Window w;
    w.dialog.show();
    w.setComport(text);
    QString message, caption, details;
    QMessageBox::Icon icon{};
    QVERIFY(w.takeFailure(&message, &caption, &icon, &details));
    // Only fragments are checked, so the wording around the device and the reason may change.
    for (const QString& part : detail) QVERIFY2(details.contains(part), qPrintable(details));
    QCOMPARE(message, QString("Comport not yet selected or already open by another application"));
    QCOMPARE(caption, QString("Comport"));
    QCOMPARE(icon, QMessageBox::Critical);
    // A failure from the starting state leaves TX and RX disabled.
    QVERIFY(!w.tx->isEnabled());
    QVERIFY(!w.rx->isEnabled());
  }

  void keysThroughAPseudoTerminal() {
    testing::PseudoTerminal pty;
    // Skipped rather than failed where no pseudo-terminal can be made.
    if (!pty.valid()) QSKIP("no pseudo-terminals on this machine");
    Window w;
    w.dialog.show();
    QString message, caption;
    QMessageBox::Icon icon{};

    w.setComport(QString::fromStdString(pty.path()));
    QVERIFY(!w.takeFailure(&message, &caption, &icon));
    QVERIFY(w.tx->isEnabled());
    QVERIFY(w.rx->isEnabled());
    // Opening drops DTR, then RTS.
    QCOMPARE(kal_fake_modem_history(), "DTR- RTS- ");

    QTest::mouseClick(w.tx, Qt::LeftButton);
    QCOMPARE(kal_fake_modem_lines(), TIOCM_DTR | TIOCM_RTS);
    QVERIFY(w.tx->isChecked());
    // A click on the checkable TX would uncheck it, but the clicked handler sets it checked again,
    // so it stays keyed.
    QTest::mouseClick(w.tx, Qt::LeftButton);  // a second TX stays keyed
    QVERIFY(w.tx->isChecked());
    QTest::mouseClick(w.rx, Qt::LeftButton);
    QCOMPARE(kal_fake_modem_lines(), 0);
    QVERIFY(!w.tx->isChecked());
    QCOMPARE(kal_fake_modem_history(), "DTR- RTS- DTR+ RTS+ DTR+ RTS+ DTR- RTS- ");

    // Held by this program, the port is refused to others, and they are told why.
    PosixSerialPort other;
    // A second dialog, over its own port, tries the same pseudo-terminal and is told the port is
    // busy.
    PttDialog second(other);
    second.findChild<QLineEdit*>("portEdit")->setText(QString::fromStdString(pty.path()));
    QTest::mouseClick(second.findChild<QPushButton*>("setComportButton"), Qt::LeftButton);
    auto* busy = second.findChild<QMessageBox*>("comportFailure");
    QVERIFY(busy);
    QVERIFY2(busy->detailedText().contains("busy"), qPrintable(busy->detailedText()));
    // A direct open is refused as well while the first dialog holds the port.
    QVERIFY(!other.open(pty.path()));

    // A failed open leaves the earlier port closed and the buttons enabled.
    kal_fake_modem_reset();
    w.setComport("/dev/kalkey-no-such-device");
    QVERIFY(w.takeFailure(&message, &caption, &icon));
    QVERIFY(w.tx->isEnabled());
    QTest::mouseClick(w.tx, Qt::LeftButton);
    // With the earlier port closed, TX reaches no line, so the history stays empty.
    QCOMPARE(kal_fake_modem_history(), "");
    // The failed switch closed the pseudo-terminal, so another port can now open it.
    QVERIFY(other.open(pty.path()));
    other.close();

    // Unplugged while open: the buttons still answer, nothing breaks.
    w.setComport(QString::fromStdString(pty.path()));
    QVERIFY(!w.takeFailure(&message, &caption, &icon));
    // After the hang-up, TX and RX must neither crash nor close the window.
    pty.hangUp();
    QTest::mouseClick(w.tx, Qt::LeftButton);
    QTest::mouseClick(w.rx, Qt::LeftButton);
    QVERIFY(w.dialog.isVisible());
  }

  void closingReleasesThePort() {
    testing::PseudoTerminal pty;
    if (!pty.valid()) QSKIP("no pseudo-terminals on this machine");
    Window w;
    w.dialog.show();
    w.setComport(QString::fromStdString(pty.path()));
    QVERIFY(w.port.isOpen());
    QTest::mouseClick(w.close, Qt::LeftButton);
    QVERIFY(!w.dialog.isVisible());
    // Close is wired to reject, so the result is Rejected.
    QCOMPARE(w.dialog.result(), int(QDialog::Rejected));
    // done closed the port before the dialog hid.
    QVERIFY(!w.port.isOpen());
  }
};

}  // namespace kal

QTEST_MAIN(kal::PttDialogTest)
#include "ptt_dialog_test.moc"
