// The receiving station on a signal through the simulated radio channel (+45 Hz,
// 15 dB SNR): the lock indicator locks, the readout shows the shift, and the
// gallery gets one picture per whole picture after the first, each like the
// picture that was sent; the same through `kalvue --input ... --quit-at-end`.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "formats/picture_signal.h"
#include "receiver/app/kalvue_test_support.h"
#include "receiver/app/main_dialog.h"
#include "receiver/app/station_panel.h"
#include "receiver/app/waterfall_view.h"
#include "receiver/station/auto_reception.h"

using namespace kal;

namespace {

const QStringList kSent = {"landscape", "portrait", "bars", "shapes", "landscape", "portrait", "bars", "shapes"};
constexpr double kShift = 45.0;

// Luma correlation of a received picture with a sent one, by `kalvox compare`.
double lumaCorrelation(const QString& sent, const QString& received) {
  QByteArray out;
  if (testing::run(testing::kalBin() + "/kalvox", {"compare", sent, received}, &out) != 0) return -2.0;
  const QList<QByteArray> words = out.simplified().split(' ');
  const qsizetype at = words.indexOf("luma");
  return at >= 0 && at + 1 < words.size() ? words.at(at + 1).toDouble() : -2.0;
}

}  // namespace

class StationReceptionTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void locksAndFillsTheGallery();
  void unattendedRunFillsTheGallery();
  void badOptionsAreRefused();

 private:
  // Every file in `folder` is like the sent picture of its place in the
  // sequence; returns the number of files.
  int checkGallery(const QString& folder);

  QTemporaryDir dir_;
  QString received_;
};

void StationReceptionTest::initTestCase() {
  QVERIFY(dir_.isValid());
  const QString kalvox = testing::kalBin() + "/kalvox";
  QStringList encode{"encode"};
  for (const QString& name : QStringList{"landscape", "portrait", "bars", "shapes"})
    QCOMPARE(testing::run(kalvox, {"testpicture", name, dir_.filePath(name + ".png")}), 0);
  for (const QString& name : kSent) encode << dir_.filePath(name + ".png");
  const QString sent = dir_.filePath("sent.wav");
  encode << "-o" << sent;
  QCOMPARE(testing::run(kalvox, encode), 0);
  received_ = dir_.filePath("received.wav");
  QCOMPARE(testing::run(kalvox,
                        {"channel", sent, received_, "--snr", "15", "--shift", QString::number(kShift), "--seed", "5"}),
           0);
}

int StationReceptionTest::checkGallery(const QString& folder) {
  const QStringList files = QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name);
  // Files in order, each like the picture sent in its place.
  int place = -1;
  for (const QString& file : files) {
    double best = -2.0;
    int bestPlace = -1;
    for (int p = place + 1; p < kSent.size(); ++p) {
      const double r = lumaCorrelation(dir_.filePath(kSent.at(p) + ".png"), QDir(folder).filePath(file));
      if (r > best) {
        best = r;
        bestPlace = p;
      }
      if (r > 0.8) break;
    }
    qInfo("%s: luma %.3f with sent picture %d", qPrintable(file), best, bestPlace + 1);
    if (best < 0.8) qWarning("%s is not like any picture still to come", qPrintable(file));
    if (best < 0.8) return -1;
    place = bestPlace;
  }
  return int(files.size());
}

void StationReceptionTest::locksAndFillsTheGallery() {
  const QString gallery = dir_.filePath("gallery");
  MainDialog d;
  StationOptions options;
  options.galleryFolder = gallery;
  StationPanel* station = d.enableStation(options, makeAutoReception());
  d.show();
  QSignalSpy finished(&d, &MainDialog::inputFinished);
  QVERIFY(d.startFile(received_, false, false));
  QVERIFY(finished.wait(60000));
  station->finish();

  QCOMPARE(station->lockText(), QStringLiteral("Locked"));
  const double shown = station->readoutText().section(' ', 1, 1).toDouble();
  QVERIFY2(std::abs(shown - kShift) < 0.5, qPrintable(station->readoutText()));
  QCOMPARE(station->waterfall()->shift(), station->tuning().shiftHz);  // the markers follow
  // Of the eight sent pictures at least six lie whole in the signal (the
  // first has no rest line before it).
  QVERIFY(station->picturesReceived() >= kSent.size() - 2);
  QCOMPARE(checkGallery(gallery), station->picturesReceived() - 1);
}

void StationReceptionTest::unattendedRunFillsTheGallery() {
  const QString gallery = dir_.filePath("unattended");
  QProcess kalvue;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
  kalvue.setProcessEnvironment(env);
  kalvue.setProcessChannelMode(QProcess::MergedChannels);
  kalvue.start(testing::kalBin() + "/kalvue", {"--input", received_, "--auto-save", gallery, "--quit-at-end"});
  QVERIFY(kalvue.waitForFinished(60000));
  QCOMPARE(kalvue.exitCode(), 0);
  QVERIFY(checkGallery(gallery) >= kSent.size() - 3);
  // Options given on the command line hold for their run only.
  QVERIFY(!QFile::exists(dir_.filePath("config/Kalvox/kalvue.conf")) ||
          !testing::readFile(dir_.filePath("config/Kalvox/kalvue.conf")).contains(gallery.toUtf8()));
}

void StationReceptionTest::badOptionsAreRefused() {
  const QStringList bad[] = {{"--threshold", "loud"}, {"--threshold", "nan"}, {"--auto-save", ""}};
  for (const QStringList& options : bad) {
    QByteArray out;
    QCOMPARE(testing::run(testing::kalBin() + "/kalvue", options, &out), 2);
    QVERIFY2(out.contains("kalvue: --"), out.constData());
  }
}

QTEST_MAIN(StationReceptionTest)
#include "station_reception_test.moc"
