// Ending kalvue from outside while it saves (SIGTERM from a session logout or
// `kill`, SIGINT from a terminal): the frames still waiting in the record
// buffer reach the movie file before the program ends, as when its window is
// closed.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include "formats/movie_frame.h"
#include "formats/picture_signal.h"
#include "platform/sound_file/sound_file_writer.h"

namespace {

// A mono 16-bit WAV of `samples` zero samples at the receiver's rate.
bool writeSilence(const QString& path, int samples) {
  try {
    kal::SoundFileWriter writer(path.toStdString(), kal::kRxSampleRate, kal::kRxSampleRate);
    writer.writeSilence(samples);
    writer.commit();
    return true;
  } catch (const kal::SoundFileError&) {
    return false;
  }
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
