// kalcast, the Kalvox transmitter.
#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTimer>
#include <csignal>
#include <cstdio>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/startup/startup.h"
#include "transmitter/app/kalcast_options.h"
#include "transmitter/app/kalcast_window.h"

namespace {

// Set by SIGINT/SIGTERM/SIGHUP so that a file being written is completed
// first and the transmitter is released.
volatile std::sig_atomic_t stopRequested = 0;

// Only stores to a sig_atomic_t, which a signal handler may do; the Qt timer in main reads the
// flag.
void requestStop(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  // Runs before any QApplication exists. A status of zero or more ends the program with that
  // status, and a negative one lets startup continue.
  if (const int status = kal::answerBeforeWindow("kalcast", nullptr, argc, argv); status >= 0) return status;
  QApplication app(argc, argv);
  QApplication::setApplicationName("kalcast");
  QApplication::setApplicationVersion(KALVOX_VERSION);

  kal::KalcastOptions options;
  QString message;
  int exitCode = 0;
  // A false return brings either help or version text with exit code 0, printed to stdout without
  // a prefix, or an error with code 2, printed to stderr after "kalcast: ".
  if (!kal::parseKalcastOptions(QApplication::arguments(), options, &message, &exitCode)) {
    std::fprintf(exitCode == 0 ? stdout : stderr, "%s%s\n",
                 exitCode == 0 ? "" : "kalcast: ", message.toLocal8Bit().constData());
    return exitCode;
  }
  // Lets only FFmpeg errors reach the terminal.
  av_log_set_level(AV_LOG_ERROR);
  if (options.listDevices) {
    for (const QAudioDevice& d : QMediaDevices::audioOutputs())
      std::printf("%s\t%s\n", d.id().constData(), d.description().toLocal8Bit().constData());
    return 0;
  }

  kal::KalcastWindow window(options);
  // A video that failed to open is fatal, with exit code 2, only when a file is to be written or
  // stepping was asked for; otherwise startup continues.
  if ((!options.output.isEmpty() || options.play) && !window.sourceError().isEmpty()) {
    std::fprintf(stderr, "kalcast: %s\n", window.sourceError().toLocal8Bit().constData());
    return 2;
  }
  // A named device that cannot be opened is a usage error with code 2, while a failed --output is
  // a run failure with code 1.
  if (!options.device.isEmpty() && !window.outputError().isEmpty()) {
    std::fprintf(stderr, "kalcast: %s\n", window.outputError().toLocal8Bit().constData());
    return 2;
  }
  if (!options.output.isEmpty() && !window.outputError().isEmpty()) {
    std::fprintf(stderr, "kalcast: %s\n", window.outputError().toLocal8Bit().constData());
    return 1;
  }
  if (!window.keyingError().isEmpty()) {
    std::fprintf(stderr, "kalcast: %s\n", window.keyingError().toLocal8Bit().constData());
    return 1;
  }
  QObject::connect(&window, &kal::KalcastWindow::outputFinished, &app, [&](const QString& error) {
    if (!error.isEmpty()) std::fprintf(stderr, "kalcast: %s\n", error.toLocal8Bit().constData());
    // A run bounded by --periods or --seconds quits when its output finishes. An error quits any
    // run with code 1, and otherwise an unbounded run keeps the window open.
    if (options.periods > 0 || !error.isEmpty()) QApplication::exit(error.isEmpty() ? 0 : 1);
  });
  window.show();

  // The handlers only set the flag; the timer below acts on it inside the event loop.
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  std::signal(SIGHUP, requestStop);
  QTimer stopWatch;
  // The window is closed rather than the application exited, so the window's own shutdown
  // completes the file and releases the transmitter.
  QObject::connect(&stopWatch, &QTimer::timeout, &window, [&] {
    if (stopRequested) window.close();
  });
  stopWatch.start(50);  // the transmitter is released within this
  return app.exec();
}
