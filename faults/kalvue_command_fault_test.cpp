// kalvue's command line on a bad day: an input that cannot be read must leave
// the movie file to record into as it was, stream inputs and outputs must not
// make it wait for ever, and odd run times are refused instead of running
// without end.
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/sound_file/sound_file_writer.h"

namespace {

// A file that cannot be opened hashes to "(missing)", so a deleted movie or input fails the
// comparison.
QByteArray digest(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "(missing)";
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
}

}  // namespace

class KalvueCommandFaultTest : public QObject {
  Q_OBJECT

 private slots:
  // The rows expect exit code 1 for inputs or outputs that cannot be used and 2 for bad arguments,
  // each with a word the error must contain.
  void badRunsLeaveTheMovieFileAlone_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    const QString end = QStringLiteral("--quit-at-end");
    QTest::newRow("missing input") << QStringList{"--input", "missing.wav", "--record", "old.49", end} << 1
                                   << "missing.wav";
    QTest::newRow("input without samples")
        << QStringList{"--input", "words.wav", "--record", "old.49", end} << 1 << "words.wav";
    // The FIFO has no writer; a program that opened it to read would block, and the 60 s bound
    // catches that.
    QTest::newRow("FIFO input") << QStringList{"--input", "fifo", "--record", "old.49", end} << 1 << "not seekable";
    QTest::newRow("record into a FIFO") << QStringList{"--input", "short.wav", "--record", "fifo", end} << 1
                                        << "not a regular file";
    // A second spelling of the input's name must still be seen as the same file.
    QTest::newRow("record over the input")
        << QStringList{"--input", "short.wav", "--record", "./short.wav", end} << 2 << "same file";
    // Non-finite, huge, zero, negative, space-led and hex values must all be refused; these rows
    // omit --quit-at-end, so an accepted value would run until the bound.
    for (const char* seconds : {"nan", "inf", "1e300", "2147484", "0", "-1", " 3", "0x10"}) {
      QTest::newRow(qPrintable(QStringLiteral("--seconds '%1'").arg(seconds)))
          << QStringList{"--input", "short.wav", "--record", "old.49", "--seconds", seconds} << 2 << "--seconds";
    }
    QTest::newRow("repeated option") << QStringList{"--input",   "short.wav", "--record",  "old.49",
                                                    "--seconds", "1",         "--seconds", "2"}
                                     << 2 << "more than once";
  }

  void badRunsLeaveTheMovieFileAlone() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    // Every row gets a fresh folder, so one run cannot disturb the next.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
      QFile old(dir.filePath(QStringLiteral("old.49")));
      QVERIFY(old.open(QIODevice::WriteOnly));
      // Varied bytes make any rewrite of the movie file change its digest.
      QByteArray frames(40 * 7056, '\0');
      for (int i = 0; i < frames.size(); ++i) frames[i] = static_cast<char>(i * 13 % 251);
      old.write(frames);
      QFile words(dir.filePath(QStringLiteral("words.wav")));
      QVERIFY(words.open(QIODevice::WriteOnly));
      words.write("not a sound file\n");
    }
    {
      kal::SoundFileWriter writer(dir.filePath(QStringLiteral("short.wav")).toStdString(), 9600, 9600);
      writer.writeSilence(100);
      writer.commit();
    }
    QCOMPARE(::mkfifo(qPrintable(dir.filePath(QStringLiteral("fifo"))), 0600), 0);
    // Both digests are taken after every file is in place and before the run.
    const QByteArray oldDigest = digest(dir.filePath(QStringLiteral("old.49")));
    const QByteArray inputDigest = digest(dir.filePath(QStringLiteral("short.wav")));

    QProcess kalvue;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets kalvue run with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    kalvue.setProcessEnvironment(env);
    kalvue.setWorkingDirectory(dir.path());
    kalvue.start(qEnvironmentVariable("KAL_BIN") + QStringLiteral("/kalvue"), args);
    QVERIFY(kalvue.waitForStarted());
    // A bound so that a run that hangs fails the test instead of stalling it.
    if (!kalvue.waitForFinished(60000)) {
      kalvue.kill();
      kalvue.waitForFinished();
      QFAIL("kalvue did not end");
    }
    const QString err = QString::fromLocal8Bit(kalvue.readAllStandardError());
    // A crash, or the kill after the timeout, is not a normal exit and fails here.
    QCOMPARE(kalvue.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kalvue.exitCode(), exitCode);
    QVERIFY2(err.contains(said), qPrintable(err));
    QCOMPARE(digest(dir.filePath(QStringLiteral("old.49"))), oldDigest);
    QCOMPARE(digest(dir.filePath(QStringLiteral("short.wav"))), inputDigest);
  }
};

QTEST_GUILESS_MAIN(KalvueCommandFaultTest)
#include "kalvue_command_fault_test.moc"
