// kalvue: the receiver program. Shows the received pictures live from the sound
// input (or from a sound file) and records them into movie files.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QSettings>
#include <QTimer>

#include <cmath>

#include <cstdio>

#include "platform/audio_in/audio_capture.h"
#include "platform/files/file_checks.h"
#include "platform/options/strict_number.h"
#include "platform/startup/startup.h"
#include "receiver/app/control_ids.h"
#include "receiver/app/main_dialog.h"
#include "receiver/app/station_panel.h"
#include "receiver/app/station_settings.h"
#include "receiver/app/stop_signals.h"
#include "receiver/station/auto_reception.h"

namespace {

void fail(const QString& message) { std::fprintf(stderr, "kalvue: %s\n", qPrintable(message)); }

// The run time is a timer's interval in milliseconds, a 32-bit number.
constexpr double kMaxRunSeconds = 2147483.0;

}  // namespace

int main(int argc, char** argv) {
  if (const int status = kal::answerBeforeWindow("kalvue", nullptr, argc, argv); status >= 0) return status;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kalvue"));
  QApplication::setOrganizationName(QStringLiteral("Kalvox"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Kalvox receiver: shows and records received pictures."));
  parser.addHelpOption();
  const QCommandLineOption input(
      QStringLiteral("input"),
      QStringLiteral("Play sound FILE into the receiver at real-time pace instead of recording a device."),
      QStringLiteral("FILE"));
  const QCommandLineOption device(
      QStringLiteral("device"),
      QStringLiteral("Record from the input device NAME (description or id; see --list-devices)."),
      QStringLiteral("NAME"));
  const QCommandLineOption listDevices(QStringLiteral("list-devices"),
                                       QStringLiteral("List the sound input devices and exit."));
  const QCommandLineOption record(QStringLiteral("record"),
                                  QStringLiteral("Open FILE as the movie file and start saving at once."),
                                  QStringLiteral("FILE"));
  const QCommandLineOption seconds(QStringLiteral("seconds"),
                                   QStringLiteral("Close the recording and end the program after N seconds."),
                                   QStringLiteral("N"));
  const QCommandLineOption quitAtEnd(
      QStringLiteral("quit-at-end"),
      QStringLiteral("With --input: process the file as fast as it is decoded and end the program "
                     "when it has been played."));
  const QCommandLineOption autoSave(QStringLiteral("auto-save"),
                                    QStringLiteral("Save every good whole picture as PNG in DIR (this run only)."),
                                    QStringLiteral("DIR"));
  const QCommandLineOption noAutoTune(QStringLiteral("no-auto-tune"),
                                      QStringLiteral("Tune by hand only (this run only)."));
  const QCommandLineOption threshold(QStringLiteral("threshold"),
                                     QStringLiteral("Save whole pictures of quality Q dB or better (this run only)."),
                                     QStringLiteral("Q"));
  parser.addOptions({input, device, listDevices, record, seconds, quitAtEnd, autoSave, noAutoTune, threshold});
  parser.process(app);

  if (parser.isSet(listDevices)) {
    for (const QAudioDevice& d : kal::AudioCapture::inputDevices())
      std::printf("%s\t%s\n", d.id().constData(), qPrintable(d.description()));
    return 0;
  }
  // Every option once: a second value would silently win over the first.
  const QStringList given = parser.optionNames();
  for (const QString& name : given) {
    if (given.count(name) > 1) {
      fail(QStringLiteral("--%1 given more than once").arg(name));
      return 2;
    }
  }
  double runSeconds = 0.0;
  if (parser.isSet(seconds)) {
    const std::string text = parser.value(seconds).toStdString();
    const auto value = kal::parseRealNumber(text, 0.001, kMaxRunSeconds);
    if (!value) {
      fail(QStringLiteral("--seconds %1")
               .arg(QString::fromStdString(kal::realNumberExpected(text, 0.001, kMaxRunSeconds))));
      return 2;
    }
    runSeconds = *value;
  }
  if (parser.isSet(input) && parser.isSet(device)) {
    fail(QStringLiteral("--input and --device exclude each other"));
    return 2;
  }
  if (parser.isSet(input) && parser.isSet(record) &&
      kal::sameFile(parser.value(input).toStdString(), parser.value(record).toStdString())) {
    fail(QStringLiteral("--record %1 is the same file as the input: not overwritten").arg(parser.value(record)));
    return 2;
  }
  const bool unattended = parser.isSet(seconds) || parser.isSet(quitAtEnd);

  // The station's options: as stored, then the command line's for this run.
  QSettings store;
  const kal::StationOptions stored = kal::loadStationOptions(store);
  kal::StationOptions options = stored;
  if (parser.isSet(noAutoTune)) options.autoTune = false;
  if (parser.isSet(autoSave)) {
    const QString dir = parser.value(autoSave);
    if (dir.isEmpty()) {
      fail(QStringLiteral("--auto-save needs a folder"));
      return 2;
    }
    options.autoSave = true;
    options.galleryFolder = QDir(dir).absolutePath();
  }
  if (parser.isSet(threshold)) {
    bool ok = false;
    const double q = parser.value(threshold).toDouble(&ok);
    if (!ok || !std::isfinite(q)) {
      fail(QStringLiteral("--threshold needs a number of dB, not '%1'").arg(parser.value(threshold)));
      return 2;
    }
    options.threshold = q;
  }

  kal::MainDialog dialog;
  kal::StationPanel* station = dialog.enableStation(options, kal::makeAutoReception());
  // Unattended, what the station says (a gallery that cannot be written) also
  // goes to standard error.
  if (unattended) QObject::connect(station, &kal::StationPanel::statusMessage, &dialog, &fail);
  const QByteArray geometry = kal::loadWindowGeometry(store);
  if (!geometry.isEmpty()) dialog.restoreWindowGeometry(geometry);
  QObject::connect(&dialog, &kal::MainDialog::inputDeviceChosen, &dialog,
                   [&store](const QString& id) { kal::saveInputDevice(store, id); });
  // Remembered as the window closes, while it still has its place.
  QObject::connect(&dialog, &QDialog::finished, &dialog, [&] {
    const kal::StationOptions keep = kal::optionsToStore(stored, options, station->options());
    if (!(keep == stored)) kal::saveStationOptions(store, keep);
    kal::saveWindowGeometry(store, dialog.saveGeometry());
    store.sync();
  });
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

  dialog.show();

  // The sound source first: a file, a named device or the default input. A
  // device that fails leaves the picture black and says so in the status line.
  bool inputOk = true;
  if (parser.isSet(input)) {
    inputOk = dialog.startFile(parser.value(input), parser.isSet(quitAtEnd), !parser.isSet(quitAtEnd));
  } else if (parser.isSet(device)) {
    inputOk = dialog.startDeviceNamed(parser.value(device));
  } else {
    // The device chosen last time, while it is there; else the default.
    const QString remembered = kal::loadInputDevice(store);
    const QAudioDevice device = remembered.isEmpty() ? QAudioDevice() : kal::AudioCapture::findInputDevice(remembered);
    dialog.startDevice(device);
  }
  if (!inputOk && unattended) {
    fail(dialog.statusText());
    return 1;
  }

  // The movie file only once the input is known good (no buffer is processed
  // before the event loop runs), and an existing file is only replaced when
  // the first frame is written: a run that receives nothing leaves it as it was.
  if (parser.isSet(record)) {
    if (!inputOk && parser.isSet(input)) {
      fail(QStringLiteral("--record %1 not opened: the input could not be read").arg(parser.value(record)));
    } else {
      if (!dialog.openRecording(parser.value(record), kal::Recorder::Replace::AtFirstFrame)) return 1;
      dialog.command(kal::kIdStartSave);
    }
  }

  if (runSeconds > 0.0) QTimer::singleShot(static_cast<int>(runSeconds * 1000.0), &dialog, &QWidget::close);

  const int result = app.exec();
  if (result != 0) return result;
  // An unattended run whose pictures could not all be saved says so.
  return dialog.writeFailed() || (unattended && station->saveFailed()) ? 1 : 0;
}
