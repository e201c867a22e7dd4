// kalkey keying by the radio's commands: through a rigctld daemon for the
// dummy radio typed into the port box, or chosen from hamlib's list; the state
// read back from the radio; a clear error when there is nobody to talk to.
#include "pttswitch/radio_keying.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "keying/hamlib_key.h"
#include "keying/rigctld_process.h"
#include "platform/key_setup/key_setup_widget.h"
#include "platform/serial/posix_serial_port.h"
#include "pttswitch/ptt_dialog.h"
#include "pttswitch/ptt_window_driver.h"

namespace kal {

class RadioKeyingTest : public QObject {
  Q_OBJECT

 private:
  struct Window : PttWindowDriver {
    QString failure() {
      auto* box = dialog.findChild<QMessageBox*>("radioFailure");
      if (!box || !box->isVisible()) return QString();
      const QString text = box->text();
      box->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return text;
    }
  };

 private slots:
  void keysThroughRigctldAndShowsTheRadiosState() {
    testing::RigctldProcess daemon;
    if (!daemon.running()) QSKIP("rigctld is not installed or did not start");
    HamlibKey observer(HamlibRadio::rigctld(daemon.address()));
    std::string error;
    QVERIFY2(observer.open(&error), error.c_str());

    Window w;
    w.dialog.show();
    w.setComport(QString::fromStdString("rigctld:" + daemon.address()));
    QCOMPARE(w.failure(), QString());
    QVERIFY(w.tx->isEnabled() && w.rx->isEnabled());
    QVERIFY(w.dialog.windowTitle().contains(QString::fromStdString(daemon.address())));
    QTest::mouseClick(w.tx, Qt::LeftButton);
    QCOMPARE(observer.state(), KeyState::On);
    QCOMPARE(w.tx->property("radioState").toString(), QString("on"));
    QVERIFY(w.tx->isChecked());  // pressed and red
    QTest::mouseClick(w.rx, Qt::LeftButton);
    QCOMPARE(observer.state(), KeyState::Off);
    QCOMPARE(w.tx->property("radioState").toString(), QString("off"));
    QVERIFY(!w.tx->isChecked());

    // Keyed by another program on the same daemon: the window follows the radio.
    QVERIFY(observer.keyOn(&error));
    QTRY_COMPARE_WITH_TIMEOUT(w.tx->property("radioState").toString(), QString("on"), 2000);
    QVERIFY(observer.keyOff(&error));

    // Closing while keyed releases the radio.
    QTest::mouseClick(w.tx, Qt::LeftButton);
    QCOMPARE(observer.state(), KeyState::On);
    w.dialog.reject();
    QCOMPARE(observer.state(), KeyState::Off);
  }

  void nobodyToTalkToSaysWhy_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString address = "127.0.0.1:" + QString::number(testing::freeLocalPort());
    QTest::newRow("no daemon") << "rigctld:" + address << "rigctld at " + address + ": cannot reach the radio: ";
    QTest::newRow("malformed") << "cat:3073"
                               << "give cat:MODEL:DEVICE[:SPEED]";
    QTest::newRow("unknown model") << "cat:99999999:/dev/ttyUSB0"
                                   << "hamlib has no radio model 99999999";
  }
  void nobodyToTalkToSaysWhy() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    Window w;
    w.dialog.show();
    w.setComport(text);
    QVERIFY2(w.failure().contains(message), qPrintable(message));
    QVERIFY(!w.tx->isEnabled());
    QVERIFY(!w.dialog.findChild<QMessageBox*>("comportFailure"));
  }

  void radioChosenFromHamlibsList() {
    KeySetupWidget setup(KeySetupWidget::Ways::HamlibOnly);
    auto* search = setup.findChild<QLineEdit*>("modelSearch");
    auto* models = setup.findChild<QListWidget*>("models");
    QString error;
    QVERIFY(!setup.method(&error));
    QVERIFY(error.contains("model"));
    QTest::keyClicks(search, "hamlib dummy");
    QVERIFY(models->count() >= 1);
    for (int row = 0; row < models->count(); ++row)
      if (models->item(row)->data(Qt::UserRole).toInt() == 1) models->setCurrentRow(row);
    setup.findChild<QLineEdit*>("catDevice")->setText("/dev/ttyUSB1");
    const auto method = setup.method(&error);
    QVERIFY2(method, qPrintable(error));
    QCOMPARE(QString::fromStdString(method->text()), QString("cat:1:/dev/ttyUSB1"));

    // Set back from a method: the same choice.
    KeySetupWidget again(KeySetupWidget::Ways::All);
    const KeyMethod rigctld{KeyMethod::Kind::Rigctld, "radio.local:4533", 0, 0};
    again.setMethod(rigctld);
    QCOMPARE(again.method(&error), std::optional<KeyMethod>(rigctld));
    const KeyMethod cat{KeyMethod::Kind::Cat, "/dev/ttyACM0", 1, 19200};
    again.setMethod(cat);
    QCOMPARE(again.method(&error), std::optional<KeyMethod>(cat));
  }
};

}  // namespace kal

QTEST_MAIN(kal::RadioKeyingTest)
#include "radio_keying_test.moc"
