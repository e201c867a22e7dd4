// A sound input that delivers nothing or stops part way leaves the receiver
// working: the window still processes, draws and records what it is given,
// and a recording that was being saved is written whole when it is closed.
#include <QApplication>
#include <QAudioDevice>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdint>
#include <vector>

#include "formats/movie_frame.h"
#include "formats/picture_signal.h"
#include "platform/sound_file/sound_file_writer.h"
#include "platform/testing/private_pulse_server.h"
#include "receiver/app/control_ids.h"
#include "receiver/app/kalvue_test_support.h"
#include "receiver/app/main_dialog.h"
#include "receiver/picture/receiver_chain.h"

using namespace kal;

namespace {

// The window still works: a block is processed and counted by the recorder.
void checkStillWorks(MainDialog& d) {
  const long long before = d.chain().buffersProcessed();
  d.processBlock(std::vector<std::int16_t>(kCaptureSamples, 0));
  QCOMPARE(d.chain().buffersProcessed(), before + 1);
}

}  // namespace

class ReceiverInputFaultTest : public QObject {
  Q_OBJECT

 public:
  explicit ReceiverInputFaultTest(testing::PrivatePulseServer& server) : server_(server) {}

 private slots:
  void sound_files_that_deliver_nothing_are_said_in_the_status();
  void a_file_that_ends_part_way_through_a_buffer_is_recorded_whole();
  void a_device_that_goes_away_while_saving_leaves_the_receiver_working();

 private:
  testing::PrivatePulseServer& server_;
  QTemporaryDir dir_;
};

void ReceiverInputFaultTest::sound_files_that_deliver_nothing_are_said_in_the_status() {
  QVERIFY(dir_.isValid());
  const QString empty = dir_.filePath(QStringLiteral("empty.wav"));
  const QString text = dir_.filePath(QStringLiteral("text.wav"));
  const QString headerOnly = dir_.filePath(QStringLiteral("header.wav"));
  QFile(empty).open(QIODevice::WriteOnly);
  {
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a sound file\n");
  }
  {
    // A WAV header that announces no samples at all.
    static const unsigned char kHeader[44] = {'R', 'I', 'F', 'F', 36, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm', 't',
                                              ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x80, 0x25, 0,   0,   0,   0x4B,
                                              0,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0};
    QFile f(headerOnly);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(kHeader), sizeof kHeader);
  }
  MainDialog d;
  d.show();
  const QString movie = dir_.filePath(QStringLiteral("nothing.49"));
  QVERIFY(d.openRecording(movie));
  d.command(kIdStartSave);
  for (const QString& path : {empty, text, headerOnly, dir_.filePath(QStringLiteral("missing.wav"))}) {
    QVERIFY2(!d.startFile(path), qPrintable(path));
    QVERIFY2(d.statusText().contains(path), qPrintable(d.statusText()));
    checkStillWorks(d);
  }
  QVERIFY(d.closeRecording());
  QCOMPARE(testing::readFile(movie).size(), qsizetype(4) * kFrameBytes);
  d.close();
}

void ReceiverInputFaultTest::a_file_that_ends_part_way_through_a_buffer_is_recorded_whole() {
  // A buffer and a half of silence: two buffers, the second filled up.
  const QString wav = dir_.filePath(QStringLiteral("half.wav"));
  {
    SoundFileWriter writer(wav.toStdString(), kRxSampleRate, kRxSampleRate);
    writer.writeSilence(kCaptureSamples * 3 / 2);
    writer.commit();
  }
  MainDialog d;
  d.show();
  const QString movie = dir_.filePath(QStringLiteral("half.49"));
  QVERIFY(d.openRecording(movie));
  d.command(kIdStartSave);
  QSignalSpy finished(&d, &MainDialog::inputFinished);
  QVERIFY2(d.startFile(wav), qPrintable(d.statusText()));
  QVERIFY(finished.wait(15000));
  QCOMPARE(d.chain().buffersProcessed(), 2LL);
  checkStillWorks(d);
  QVERIFY(d.closeRecording());
  QCOMPARE(testing::readFile(movie).size(), qsizetype(3) * kFrameBytes);
  d.close();
}

void ReceiverInputFaultTest::a_device_that_goes_away_while_saving_leaves_the_receiver_working() {
  if (!server_.running()) QSKIP("no private PulseAudio server (pulseaudio not installed or did not start)");
  MainDialog d;
  d.show();
  const QString movie = dir_.filePath(QStringLiteral("live.49"));
  QVERIFY(d.openRecording(movie));
  d.command(kIdStartSave);
  QVERIFY2(d.startDevice(QAudioDevice()), qPrintable(d.statusText()));
  // Nothing plays into the sink, so the input may deliver nothing at all for
  // a while; the window must keep working meanwhile.
  QTest::qWait(1500);
  checkStillWorks(d);

  // The sound server goes away under the open input.
  server_.stop();
  QTest::qWait(1500);
  checkStillWorks(d);
  // Another start on the vanished server fails and says so; nothing hangs.
  QVERIFY(!d.startDevice(QAudioDevice()));
  QVERIFY(!d.statusText().isEmpty());
  checkStillWorks(d);

  // Every buffer processed while saving reaches the file.
  const long long processed = d.chain().buffersProcessed();
  QVERIFY(d.closeRecording());
  QCOMPARE(testing::readFile(movie).size(), qsizetype(processed) * kFrameBytes);
  d.close();
}

int main(int argc, char** argv) {
  testing::PrivatePulseServer server;
  QApplication app(argc, argv);
  ReceiverInputFaultTest test(server);
  return QTest::qExec(&test, argc, argv);
}

#include "receiver_input_fault_test.moc"
