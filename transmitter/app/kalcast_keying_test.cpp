// kalcast keying the transmitter, against a private sound server: keyed before
// the first sample of what is sent reaches the sink and released after the
// last; released at once on close, on SIGTERM, when keying fails and when the
// sound output stalls.
#include <QAction>
#include <QApplication>
#include <QSpinBox>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "keying/hamlib_key.h"
#include "keying/key_recorder.h"
#include "keying/rigctld_process.h"
#include "platform/testing/private_pulse_server.h"
#include "platform/testing/sink_monitor.h"
#include "transmitter/app/kalcast_window.h"
#include "transmitter/app/keying_dialog.h"
#include "transmitter/app/send_panel.h"

using namespace kal;
using Clock = std::chrono::steady_clock;

namespace {

// Whole milliseconds, truncated toward zero, for the timing checks and log lines below.
long long ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

}  // namespace

class KalcastKeyingTest : public QObject {
  Q_OBJECT

 public:
  // The server is constructed in main before QApplication and outlives the test object, so it is
  // only referenced here.
  explicit KalcastKeyingTest(const testing::PrivatePulseServer& server) : server_(server) {}

 private slots:
  void initTestCase();
  void sentPeriodsAreKeyedForExactlyTheirTime();
  void releasedWhenSendingCannotGoOn();
  void sigtermReleasesTheRadio();
  void keyingChosenInTheDialog();

 private:
  // Every window opens the solid still written by initTestCase, so no test depends on a camera or
  // a video file.
  KalcastOptions options() const {
    KalcastOptions o;
    o.video = picture_;
    return o;
  }
  // A window sending nothing yet, keyed by a recording key.
  std::unique_ptr<KalcastWindow> idleWindow(const std::shared_ptr<testing::KeyLog>& log, bool refuse = false) {
    auto w = std::make_unique<KalcastWindow>(options());
    // The window is stopped before the recording key is fitted, so the sending each test checks
    // starts only with that test's own sendPeriods call.
    w->send().stop();
    auto key = std::make_unique<testing::RecordingKey>(log);
    key->refuseKeying = refuse;
    // refuseKeying makes this key fail when it is keyed. The key-refused case below then expects
    // no recorded changes and a stop message containing "refused".
    key->open(nullptr);
    w->send().setKey(std::move(key), KeyTiming{});
    return w;
  }

  const testing::PrivatePulseServer& server_;
  QTemporaryDir dir_;
  QString picture_;
};

void KalcastKeyingTest::initTestCase() {
  // The whole class is skipped when the server is not running, because every test that plays sound
  // needs it.
  if (!server_.running()) QSKIP("no private PulseAudio server (pulseaudio, parec or pactl missing)");
  QVERIFY(dir_.isValid());
  // The still is 160 x 128, the size of the picture area, so composing draws it without
  // stretching.
  QImage still(160, 128, QImage::Format_RGB888);
  still.fill(QColor(200, 40, 90));
  picture_ = dir_.filePath("still.png");
  QVERIFY(still.save(picture_));
}

void KalcastKeyingTest::sentPeriodsAreKeyedForExactlyTheirTime() {
  auto log = std::make_shared<testing::KeyLog>();
  auto w = idleWindow(log);
  w->show();
  auto* panel = w->findChild<SendPanel*>("sendPanel");
  QVERIFY(panel);
  QStringList keyedStates;
  // Records the panel's text at each change while keyed, so the checks below can confirm that the
  // last keyed state showed TX with the red mark.
  connect(&w->send(), &SendController::changed, this, [&] {
    if (w->send().keyed()) keyedStates << panel->stateText();
  });
  // The monitor starts before sending, so the first sound reaching the sink is caught.
  testing::SinkMonitor sink;
  QTest::qWait(300);  // the monitor is listening
  QSignalSpy stopped(&w->send(), &SendController::stopped);
  QString error;
  // Sends two periods of 1.28 s each. A false return carries the reason in error.
  QVERIFY2(w->send().sendPeriods(2, &error), qPrintable(error));
  QVERIFY(stopped.wait(15000));
  // An empty message in the stopped signal means the sending ended normally.
  QCOMPARE(stopped.front().front().toString(), QString());
  QTest::qWait(100);  // the monitor's last pieces

  const auto changes = log->changes();
  // Exactly one key-on and one key-off are expected for the whole send, not one pair per period.
  QCOMPARE(changes.size(), std::size_t(2));
  const auto first = sink.firstSound(), last = sink.lastSound();
  QVERIFY(first && last);
  // lead runs from keying to the first sound, and tail from the last sound to release. Both must
  // be positive for the key to cover the whole signal.
  const long long lead = ms(*first - changes[0].when), tail = ms(changes[1].when - *last);
  qInfo("keyed %lld ms before the first sample, released %lld ms after the last; signal %lld ms", lead, tail,
        ms(*last - *first));
  // The default timing keys 200 ms ahead and releases 100 ms after the last sample. Each bound
  // allows a further 100 ms for scheduling and monitor latency.
  QVERIFY(lead > 0 && lead <= 200 + 100);
  QVERIFY(tail > 0 && tail <= 100 + 100);
  // 2 * 1280 ms is two picture periods of signal, allowed to be off by less than 100 ms.
  QVERIFY(std::abs(ms(*last - *first) - 2 * 1280) < 100);
  QCOMPARE(w->send().periodsSent(), 2);
  QVERIFY(!keyedStates.isEmpty());
  QVERIFY(keyedStates.back().contains("TX"));
  QVERIFY(keyedStates.back().contains("#e00000"));  // the red mark
  QVERIFY(!panel->stateText().contains("TX"));
  QVERIFY(w->statusText().contains("2 picture periods"));
}

void KalcastKeyingTest::releasedWhenSendingCannotGoOn() {
  struct Case {
    const char* what;
    bool refuse;   // the key refuses keying
    bool suspend;  // the sound output stalls once keyed
    bool close;    // the window is closed once keyed
    int releasedWithinMs;
    const char* message;
  };
  // releasedWithinMs is measured from the cut. Closing must release within 50 ms, and a stalled
  // output is caught after 2 s plus 300 ms of slack. A refused key never keys, so its time is
  // unused.
  const Case cases[] = {
      {"window closed", false, false, true, 50, ""},
      {"output stalled", false, true, false, 2000 + 300, "stalled for 2 s: transmitter released"},
      {"key refused", true, false, false, 0, "the recording key: refused"},
  };
  for (const Case& c : cases) {
    auto log = std::make_shared<testing::KeyLog>();
    auto w = idleWindow(log, c.refuse);
    QSignalSpy stopped(&w->send(), &SendController::stopped);
    QString error;
    // Twenty periods last about 25.6 s, far longer than any case waits. Any release therefore
    // comes from the case's cause and not from the end of sending.
    QVERIFY2(w->send().sendPeriods(20, &error), qPrintable(error));
    if (c.refuse) {
      QVERIFY2(stopped.wait(10000), c.what);
      QVERIFY2(stopped.front().front().toString().contains(c.message), c.what);
      QVERIFY(log->changes().empty());
      QVERIFY(!w->send().sending());
      continue;
    }
    // Waits until the key is actually on, then lets sound flow for 200 ms before the cut.
    QTRY_VERIFY_WITH_TIMEOUT(w->send().keyed(), 10000);
    QTest::qWait(200);
    const auto cut = Clock::now();
    // Suspending the sink kal_null stops the output taking samples, which the sender must treat as
    // a stall and answer by releasing.
    if (c.suspend) QCOMPARE(QProcess::execute("pactl", {"suspend-sink", "kal_null", "1"}), 0);
    if (c.close) w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!w->send().keyed(), c.releasedWithinMs + 1000);
    // The sink is resumed so that the next case's window can play again.
    if (c.suspend) QCOMPARE(QProcess::execute("pactl", {"suspend-sink", "kal_null", "0"}), 0);
    const auto changes = log->changes();
    QVERIFY2(!changes.empty() && !changes.back().on, c.what);
    // The last change, the release, must come within the case's limit after the cut.
    QVERIFY2(ms(changes.back().when - cut) <= c.releasedWithinMs, c.what);
    // Only cases with a message check it; the closed window is not expected to report one.
    if (*c.message) {
      QVERIFY2(!stopped.isEmpty() && stopped.back().front().toString().contains(c.message), c.what);
      QVERIFY2(w->statusText().contains(c.message), c.what);
    }
  }
}

void KalcastKeyingTest::sigtermReleasesTheRadio() {
  // A real rigctld daemon is needed; the test skips without it.
  testing::RigctldProcess daemon;
  if (!daemon.running()) QSKIP("rigctld is not installed or did not start");
  // A second connection to the same daemon reads back the radio's keying as the kalcast process
  // changes it.
  HamlibKey observer(HamlibRadio::rigctld(daemon.address()));
  std::string error;
  QVERIFY2(observer.open(&error), error.c_str());
  testing::KeyWatcher radio(observer);
  QProcess kalcast;
  kalcast.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  kalcast.start(qEnvironmentVariable("KAL_BIN") + "/kalcast",
                {"--video", picture_, "--key", QString::fromStdString("rigctld:" + daemon.address())});
  QVERIFY(kalcast.waitForStarted());
  // Keyed a lead before the first picture period, after the two silent ones.
  QTRY_VERIFY_WITH_TIMEOUT(radio.on(), 15000);
  QTest::qWait(300);
  const auto cut = Clock::now();
  ::kill(static_cast<pid_t>(kalcast.processId()), SIGTERM);
  QVERIFY(kalcast.waitForFinished(10000));
  const auto changes = radio.changes();
  QVERIFY(!changes.empty() && !changes.back().on);
  qInfo("released %lld ms after SIGTERM", ms(changes.back().when - cut));
  // The 300 ms covers the 50 ms watch interval, the release itself and the watcher's polling.
  QVERIFY(ms(changes.back().when - cut) <= 300);
  // Because the signal is handled, kalcast returns from its event loop instead of being killed by
  // SIGTERM.
  QCOMPARE(kalcast.exitStatus(), QProcess::NormalExit);
}

void KalcastKeyingTest::keyingChosenInTheDialog() {
  testing::RigctldProcess daemon;
  if (!daemon.running()) QSKIP("rigctld is not installed or did not start");
  const KeyMethod method{KeyMethod::Kind::Rigctld, daemon.address(), 0, 0};
  KeyingDialog dialog(true, method, KeyTiming{}, nullptr);
  // The lead-time spin box is found by its object name. Only the lead is changed, so the tail must
  // stay at its default of 100.
  dialog.findChild<QSpinBox*>("leadTime")->setValue(350);
  dialog.accept();
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QVERIFY(dialog.keying());
  QCOMPARE(dialog.method(), method);
  QCOMPARE(dialog.timing().leadMs, 350);
  QCOMPARE(dialog.timing().tailMs, 100);

  KalcastOptions o = options();
  // No sound device is needed: this test only sets the window's keying and never plays.
  o.noSound = true;
  KalcastWindow w(o);
  QString error;
  QVERIFY2(w.send().setKey(dialog.method(), dialog.timing(), &error), qPrintable(error));
  auto* panel = w.findChild<SendPanel*>("sendPanel");
  QVERIFY(panel->stateText().contains("RX"));
  QVERIFY(w.findChild<QAction*>("keyWhileSending")->isChecked());
  QCOMPARE(w.send().timing().leadMs, 350);
  // Unreachable: refused with the reason, the keying as it was.
  QVERIFY(!w.send().setKey(
      KeyMethod{KeyMethod::Kind::Rigctld, "127.0.0.1:" + std::to_string(testing::freeLocalPort()), 0, 0}, KeyTiming{},
      &error));
  // The refusal names the method it tried, and the key set before stays in place.
  QVERIFY2(error.startsWith("rigctld at 127.0.0.1:"), qPrintable(error));
  QCOMPARE(QString::fromStdString(w.send().key()->name()), QString::fromStdString("rigctld at " + daemon.address()));
}

int main(int argc, char** argv) {
  // Built before QApplication with parec and pactl required, so the whole run can skip cleanly
  // when they are missing.
  const testing::PrivatePulseServer server({QStringLiteral("parec"), QStringLiteral("pactl")});
  QApplication app(argc, argv);
  KalcastKeyingTest test(server);
  return QTest::qExec(&test, argc, argv);
}

#include "kalcast_keying_test.moc"
