// Live capture end to end: a private PulseAudio server with a null sink and a
// recording source remapped from its monitor; an encoded picture signal played
// into the sink with paplay reaches the receiver through Qt Multimedia as
// pictures and recorded frames.
#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

#include "formats/movie_frame.h"
#include "formats/picture_signal.h"
#include "platform/audio_in/audio_capture.h"
#include "platform/testing/private_pulse_server.h"
#include "receiver/app/control_ids.h"
#include "receiver/app/kalvue_test_support.h"
#include "receiver/app/main_dialog.h"
#include "receiver/picture/receiver_chain.h"

using namespace kal;

class LiveInputTest : public QObject {
  Q_OBJECT

 public:
  explicit LiveInputTest(const testing::PrivatePulseServer& server) : server_(server) {}

 private slots:
  void initTestCase();
  void picturesArriveFromTheDefaultInput();
  void missingDeviceIsSaidInTheStatus();

 private:
  const testing::PrivatePulseServer& server_;
  QTemporaryDir dir_;
};

void LiveInputTest::initTestCase() {
  if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty())
    QSKIP("pulseaudio or paplay is not installed");
  QVERIFY2(server_.running(), "the private PulseAudio server did not start");
  QVERIFY(dir_.isValid());
}

void LiveInputTest::picturesArriveFromTheDefaultInput() {
  // Qt Multimedia lists the remapped source and takes it as the default input.
  bool listed = false;
  for (const QAudioDevice& device : AudioCapture::inputDevices())
    listed = listed || device.description() == QStringLiteral("KalvoxCapture");
  QVERIFY(listed);

  const QString wav = dir_.filePath(QStringLiteral("signal.wav"));
  QVERIFY(testing::encodePictures(dir_.path(), 8, wav, kTxSampleRate));

  MainDialog d;
  d.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d));
  const QString movie = dir_.filePath(QStringLiteral("live.49"));
  QVERIFY(d.openRecording(movie));
  d.command(kIdStartSave);
  int blocks = 0;
  connect(&d, &MainDialog::blockProcessed, [&] { ++blocks; });
  QVERIFY2(d.startDevice(QAudioDevice()), qPrintable(d.statusText()));
  QVERIFY(d.statusText().contains(QStringLiteral("KalvoxCapture")));

  // Alongside, the same source recorded in the device's own format (48000
  // samples/s, stereo), mixed down and resampled here.
  AudioCapture converted(kRxSampleRate, kCaptureSamples);
  converted.setUseDeviceFormat(true);
  std::vector<double> convertedLevels;
  connect(&converted, &AudioCapture::blockReady, [&](std::span<const std::int16_t> block) {
    double sum = 0.0;
    for (std::int16_t v : block) sum += double(v) * v;
    convertedLevels.push_back(std::sqrt(sum / double(block.size())));
  });
  QVERIFY2(converted.start(AudioCapture::findInputDevice(QStringLiteral("KalvoxCapture"))),
           qPrintable(converted.error()));
  QVERIFY(converted.resampling());

  QProcess player;
  player.start(QStringLiteral("paplay"), {QStringLiteral("--device=kal_null"), wav});
  QVERIFY(player.waitForStarted());
  // The null sink takes about 2.5 s to start delivering; the signal lasts 10.2 s.
  QTRY_VERIFY_WITH_TIMEOUT(blocks >= 6, 20000);
  player.waitForFinished(20000);
  d.stopInput();
  const long long processedWhileSaving = d.chain().buffersProcessed();
  QVERIFY(d.closeRecording());
  converted.stop();
  // The signal's level is several thousand; silence is 0.
  QVERIFY(convertedLevels.size() >= 5);
  QVERIFY(*std::max_element(convertedLevels.begin(), convertedLevels.end()) > 1000.0);

  // Every processed buffer while saving became one frame; frames recorded
  // while the signal played hold measured values, not the zeros of silence.
  const QByteArray frames = testing::readFile(movie);
  QCOMPARE(frames.size(), qsizetype(processedWhileSaving) * kFrameBytes);
  int withSignal = 0;
  for (qsizetype f = 0; f + kFrameBytes <= frames.size(); f += kFrameBytes) {
    int lumaBytes = 0;
    int measured = 0;
    for (int line = 1; line <= kFrameLines; ++line)
      for (int slot = kLumaFirstSlot; slot <= kLumaLastSlot; ++slot) {
        const auto byte = static_cast<unsigned char>(frames[f + frameOffset(line, slot, 1)]);
        ++lumaBytes;
        if (byte > 100) ++measured;  // a carrier's phase advance, not silence
      }
    if (measured > lumaBytes * 9 / 10) ++withSignal;
  }
  QVERIFY2(withSignal >= 3, qPrintable(QStringLiteral("%1 frames with the signal").arg(withSignal)));
  d.close();
}

void LiveInputTest::missingDeviceIsSaidInTheStatus() {
  MainDialog d;
  QVERIFY(!d.startDeviceNamed(QStringLiteral("no such device anywhere")));
  QVERIFY(d.statusText().contains(QStringLiteral("no such device anywhere")));
  d.processBlock(std::vector<std::int16_t>(kCaptureSamples, 0));  // still usable
  QCOMPARE(d.chain().buffersProcessed(), 1LL);
}

int main(int argc, char** argv) {
  const testing::PrivatePulseServer server({QStringLiteral("paplay")});
  QApplication app(argc, argv);
  LiveInputTest test(server);
  return QTest::qExec(&test, argc, argv);
}

#include "live_input_test.moc"
