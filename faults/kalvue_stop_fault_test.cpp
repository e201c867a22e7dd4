// Ending kalvue from outside while it saves (SIGTERM from a session logout or
// `kill`, SIGINT from a terminal): the frames still waiting in the record
// buffer reach the movie file before the program ends, as when its window is
// closed.
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <csignal>

#include "formats/movie_frame.h"
#include "formats/picture_signal.h"

namespace {

// A mono 16-bit WAV of `samples` zero samples at the receiver's rate.
bool writeSilence(const QString& path, int samples) {
  QByteArray bytes(44 + 2 * samples, '\0');
  const auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, bytes.data() + at); };
  const auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, bytes.data() + at); };
  bytes.replace(0, 4, "RIFF");
  put32(4, quint32(36 + 2 * samples));
  bytes.replace(8, 8, "WAVEfmt ");
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, kal::kRxSampleRate);
  put32(28, 2 * kal::kRxSampleRate);
  put16(32, 2);
  put16(34, 16);
  bytes.replace(36, 4, "data");
  put32(40, quint32(2 * samples));
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

class KalvueStopFaultTest : public QObject {
  Q_OBJECT

 private slots:
  void endingFromOutsideWritesTheWaitingFrames_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
  }

  void endingFromOutsideWritesTheWaitingFrames() {
    QFETCH(int, signal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString wav = dir.filePath(QStringLiteral("silence.wav"));
    QVERIFY(writeSilence(wav, 40 * kal::kCaptureSamples));
    const QString movie = dir.filePath(QStringLiteral("stopped.49"));

    QProcess kalvue;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    kalvue.setProcessEnvironment(env);
    kalvue.setProcessChannelMode(QProcess::ForwardedChannels);
    kalvue.start(qEnvironmentVariable("KAL_BIN") + QStringLiteral("/kalvue"),
                 {QStringLiteral("--input"), wav, QStringLiteral("--record"), movie});
    QVERIFY(kalvue.waitForStarted());
    // The file plays at real-time pace, one buffer every 1.28 s.
    QTest::qWait(4500);
    QCOMPARE(kalvue.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(kalvue.processId()), signal);
    QVERIFY(kalvue.waitForFinished(15000));

    const qint64 size = QFileInfo(movie).size();
    QVERIFY2(size >= 2 * kal::kFrameBytes, qPrintable(QStringLiteral("%1 bytes in the movie").arg(size)));
    QCOMPARE(size % kal::kFrameBytes, 0);
  }
};

QTEST_GUILESS_MAIN(KalvueStopFaultTest)
#include "kalvue_stop_fault_test.moc"
