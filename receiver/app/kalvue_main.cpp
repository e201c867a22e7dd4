// kalvue: the receiver program. Shows the received pictures live from the sound
// input (or from a sound file) and records them into movie files.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>

#include "platform/audio_in/audio_capture.h"
#include "platform/startup/startup.h"
#include "receiver/app/control_ids.h"
#include "receiver/app/main_dialog.h"
#include "receiver/app/stop_signals.h"

namespace {

void fail(const QString& message) {
  std::fprintf(stderr, "kalvue: %s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = kal::answerBeforeWindow("kalvue", nullptr, argc, argv); status >= 0) return status;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kalvue"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Kalvox receiver: shows and records received pictures."));
  parser.addHelpOption();
  const QCommandLineOption input(QStringLiteral("input"),
                                 QStringLiteral("Play sound FILE into the receiver at real-time pace instead of recording a device."),
                                 QStringLiteral("FILE"));
  const QCommandLineOption device(QStringLiteral("device"),
                                  QStringLiteral("Record from the input device NAME (description or id; see --list-devices)."),
                                  QStringLiteral("NAME"));
  const QCommandLineOption listDevices(QStringLiteral("list-devices"), QStringLiteral("List the sound input devices and exit."));
  const QCommandLineOption record(QStringLiteral("record"),
                                  QStringLiteral("Open FILE as the movie file and start saving at once."),
                                  QStringLiteral("FILE"));
  const QCommandLineOption seconds(QStringLiteral("seconds"),
                                   QStringLiteral("Close the recording and end the program after N seconds."),
                                   QStringLiteral("N"));
  const QCommandLineOption quitAtEnd(QStringLiteral("quit-at-end"),
                                     QStringLiteral("With --input: end the program when the file has been played."));
  parser.addOptions({input, device, listDevices, record, seconds, quitAtEnd});
  parser.process(app);

  if (parser.isSet(listDevices)) {
    for (const QAudioDevice& d : kal::AudioCapture::inputDevices())
      std::printf("%s\t%s\n", d.id().constData(), qPrintable(d.description()));
    return 0;
  }
  double runSeconds = 0.0;
  if (parser.isSet(seconds)) {
    bool ok = false;
    runSeconds = parser.value(seconds).toDouble(&ok);
    if (!ok || runSeconds <= 0.0) {
      fail(QStringLiteral("--seconds needs a positive number, not '%1'").arg(parser.value(seconds)));
      return 2;
    }
  }
  if (parser.isSet(input) && parser.isSet(device)) {
    fail(QStringLiteral("--input and --device exclude each other"));
    return 2;
  }
  const bool unattended = parser.isSet(seconds) || parser.isSet(quitAtEnd);

  kal::MainDialog dialog;
  QObject::connect(&dialog, &QDialog::finished, &app, &QCoreApplication::quit);
  // A stop from outside ends the program as closing its window does: the
  // frames still waiting are written to the movie file first.
  kal::StopSignals stopSignals;
  QObject::connect(&stopSignals, &kal::StopSignals::stopRequested, &dialog, [&dialog, &app] {
    if (dialog.isVisible()) {
      dialog.close();
    } else {
      dialog.closeRecording();
      app.quit();
    }
  });

  if (parser.isSet(record)) {
    if (!dialog.openRecording(parser.value(record))) return 1;
    dialog.command(kal::kIdStartSave);
  }

  dialog.show();

  // The sound source: a file, a named device or the default input. A device
  // that fails leaves the picture black and says so in the status line.
  if (parser.isSet(input)) {
    if (!dialog.startFile(parser.value(input), parser.isSet(quitAtEnd)) && unattended) {
      fail(dialog.statusText());
      return 1;
    }
  } else if (parser.isSet(device)) {
    if (!dialog.startDeviceNamed(parser.value(device)) && unattended) {
      fail(dialog.statusText());
      return 1;
    }
  } else {
    dialog.startDevice(QAudioDevice());
  }

  if (runSeconds > 0.0) QTimer::singleShot(static_cast<int>(runSeconds * 1000.0), &dialog, &QWidget::close);

  const int result = app.exec();
  if (result != 0) return result;
  return dialog.writeFailed() ? 1 : 0;
}
