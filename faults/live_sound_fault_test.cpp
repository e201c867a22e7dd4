// The sound server under a running receiver: killed and started again, and the
// recording source unloaded and loaded again. The receiver says so in its
// status line, keeps its window and its movie file, records again by itself
// once the server or device is back, and every buffer it processed is in the
// movie file. The transmitter's sound output likewise plays on again by itself
// after the server was killed and started again.
#include <QApplication>
#include <QAudioDevice>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdint>
#include <vector>

#include "formats/movie_frame.h"
#include "formats/picture_signal.h"
#include "platform/audio_in/audio_capture.h"
#include "platform/audio_out/audio_output.h"
#include "platform/testing/private_pulse_server.h"
#include "receiver/app/control_ids.h"
#include "receiver/app/kalvue_test_support.h"
#include "receiver/app/main_dialog.h"
#include "receiver/picture/receiver_chain.h"

using namespace kal;

namespace {

// The bound on waiting for the receiver, far above what it needs, so that a
// receiver that never recovers fails instead of stalling the tests.
constexpr int kPatienceMs = 20000;

}  // namespace

class LiveSoundFaultTest : public QObject {
  Q_OBJECT

 public:
  explicit LiveSoundFaultTest(testing::PrivatePulseServer& server) : server_(server) {}

 private slots:
  void the_receiver_comes_back_when_the_sound_input_does_data();
  void the_receiver_comes_back_when_the_sound_input_does();
  void the_transmitter_plays_on_when_the_server_is_back();

 private:
  // Takes the sound input away as the row says and brings it back.
  bool takeAway(const QString& how);
  bool bringBack(const QString& how);

  testing::PrivatePulseServer& server_;
  QTemporaryDir dir_;
};

bool LiveSoundFaultTest::takeAway(const QString& how) {
  if (how == QLatin1String("server")) {
    server_.stop();
    return true;
  }
  const QByteArray modules =
      server_.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")});
  for (const QByteArray& line : modules.split('\n')) {
    if (line.contains("module-remap-source"))
      return !server_.pactl({QStringLiteral("unload-module"), QString::fromLatin1(line.split('\t').front())}).isNull();
  }
  return false;
}

bool LiveSoundFaultTest::bringBack(const QString& how) {
  if (how == QLatin1String("server")) return server_.start();
  return !server_
              .pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                      QStringLiteral("source_name=kal_capture"), QStringLiteral("master=kal_null.monitor"),
                      QStringLiteral("source_properties=device.description=KalvoxCapture")})
              .isNull() &&
         !server_.pactl({QStringLiteral("set-default-source"), QStringLiteral("kal_capture")}).isNull();
}

void LiveSoundFaultTest::the_receiver_comes_back_when_the_sound_input_does_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("server killed and started again") << QStringLiteral("server");
  QTest::newRow("device unloaded and loaded again") << QStringLiteral("device");
}

void LiveSoundFaultTest::the_receiver_comes_back_when_the_sound_input_does() {
  QFETCH(QString, how);
  if (!server_.running() && !server_.start())
    QSKIP("no private PulseAudio server (pulseaudio not installed or did not start)");
  QVERIFY(dir_.isValid());
  MainDialog d;
  d.show();
  const QString movie = dir_.filePath(how + QStringLiteral(".49"));
  QVERIFY(d.openRecording(movie));
  d.command(kIdStartSave);
  const QAudioDevice device = AudioCapture::findInputDevice(QStringLiteral("KalvoxCapture"));
  QVERIFY(!device.isNull());
  QVERIFY2(d.startDevice(device), qPrintable(d.statusText()));
  QTest::qWait(1000);

  QVERIFY(takeAway(how));
  QTRY_VERIFY2_WITH_TIMEOUT(d.statusText().contains(QStringLiteral("trying again")), qPrintable(d.statusText()),
                            kPatienceMs);
  QVERIFY(d.isVisible());
  // Buffers processed meanwhile (none arrive from the input) are still saved.
  d.processBlock(std::vector<std::int16_t>(kCaptureSamples, 0));

  QVERIFY(bringBack(how));
  QElapsedTimer back;
  back.start();
  QTRY_VERIFY2_WITH_TIMEOUT(
      d.statusText().contains(QStringLiteral("again")) && !d.statusText().contains(QStringLiteral("trying")),
      qPrintable(d.statusText()), kPatienceMs);
  qInfo("%s: recording again %lld ms after the input came back", qPrintable(how), back.elapsed());
  QVERIFY(d.isVisible());

  const long long processed = d.chain().buffersProcessed();
  QVERIFY(d.closeRecording());
  QCOMPARE(testing::readFile(movie).size(), qsizetype(processed) * kFrameBytes);
  d.close();
}

void LiveSoundFaultTest::the_transmitter_plays_on_when_the_server_is_back() {
  if (!server_.running() && !server_.start())
    QSKIP("no private PulseAudio server (pulseaudio not installed or did not start)");
  AudioOutput out;
  const std::vector<std::int16_t> period(kTxSamplesPerPicture, 1000);
  connect(&out, &AudioOutput::periodHandedOver, &out, [&] { out.queuePeriod(period); });
  QSignalSpy handed(&out, &AudioOutput::periodHandedOver);
  QSignalSpy failed(&out, &AudioOutput::failed);
  QSignalSpy resumed(&out, &AudioOutput::resumed);
  QString error;
  QVERIFY2(out.startDevice(&error), qPrintable(error));
  out.queuePeriod(period);
  QTRY_VERIFY_WITH_TIMEOUT(handed.count() >= 1, kPatienceMs);

  server_.stop();
  QTRY_VERIFY_WITH_TIMEOUT(failed.count() == 1, kPatienceMs);
  QVERIFY(out.running());
  QVERIFY(server_.start());
  QElapsedTimer back;
  back.start();
  QTRY_VERIFY_WITH_TIMEOUT(resumed.count() == 1, kPatienceMs);
  qInfo("sound output playing again %lld ms after the server came back", back.elapsed());
  const qsizetype before = handed.count();
  QTRY_VERIFY_WITH_TIMEOUT(handed.count() > before + 1, kPatienceMs);
  QSignalSpy finished(&out, &AudioOutput::finished);
  out.finish();
  QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, kPatienceMs);
}

int main(int argc, char** argv) {
  testing::PrivatePulseServer server({QStringLiteral("pactl")});
  QApplication app(argc, argv);
  LiveSoundFaultTest test(server);
  return QTest::qExec(&test, argc, argv);
}

#include "live_sound_fault_test.moc"
