// A private PulseAudio server for tests that use Qt Multimedia, run by
// private_pulse.sh beside this file: a null sink at 48000 Hz and a recording
// source remapped from its monitor, both the defaults. With KAL_SOUND_SERVER
// set to "pipewire" it is PipeWire with its PulseAudio layer instead. Construct it before the
// QApplication, so that Qt Multimedia's first connection goes to it; it is
// stopped by its process id when the object goes, whatever the test's outcome.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

namespace kal::testing {

class PrivatePulseServer {
 public:
  // Starts the server when it and every program in `alsoNeeded` are
  // installed; running() says whether it came up.
  explicit PrivatePulseServer(const QStringList& alsoNeeded = {})
      : dir_(QStringLiteral("/tmp/kalpa-XXXXXX")),  // short: the socket lives here
        kind_(qEnvironmentVariable("KAL_SOUND_SERVER") == QStringLiteral("pipewire") ? QStringLiteral("pipewire")
                                                                                     : QStringLiteral("pulseaudio")) {
    const QString server = kind_ == QStringLiteral("pipewire") ? QStringLiteral("pipewire-pulse") : kind_;
    for (const QString& tool : QStringList{server} + alsoNeeded)
      if (QStandardPaths::findExecutable(tool).isEmpty()) return;
    installed_ = true;
    start();
  }
  ~PrivatePulseServer() { stop(); }
  PrivatePulseServer(const PrivatePulseServer&) = delete;
  PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

  bool running() const { return running_; }

  // Stops the server now, for example to take the sound input away mid-test.
  void stop() {
    if (running_) script({QStringLiteral("stop"), dir_.path()}, nullptr);
    running_ = false;
  }

  // Starts the server (again, after stop()) on the same socket; false when it
  // did not come up.
  bool start() {
    if (running_) return true;
    QByteArray output;
    if (!installed_ || !dir_.isValid() || script({QStringLiteral("start"), dir_.path(), kind_}, &output) != 0) {
      qWarning("private sound server: %s", output.constData());
      return false;
    }
    running_ = true;
    // NAME=VALUE lines: what a client needs to reach the server.
    QByteArray variables;
    script({QStringLiteral("env"), dir_.path()}, &variables);
    for (const QByteArray& line : variables.split('\n')) {
      const qsizetype eq = line.indexOf('=');
      if (eq > 0) qputenv(line.left(eq).constData(), line.mid(eq + 1));
    }
    return true;
  }

  // Runs pactl against the server; its output, or a null array when it failed.
  QByteArray pactl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
      return QByteArray();
    const QByteArray out = process.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
  }

 private:
  int script(const QStringList& arguments, QByteArray* output) {
    QProcess process;
    process.setProcessChannelMode(arguments.front() == QStringLiteral("env") ? QProcess::SeparateChannels
                                                                             : QProcess::MergedChannels);
    process.start(QStringLiteral("/bin/bash"), QStringList{qEnvironmentVariable("KAL_SOURCE") +
                                                           QStringLiteral("/platform/testing/private_pulse.sh")} +
                                                   arguments);
    if (!process.waitForFinished(60000)) return -1;
    if (output) *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  QTemporaryDir dir_;
  QString kind_;  // pulseaudio or pipewire
  bool installed_ = false;
  bool running_ = false;
};

}  // namespace kal::testing
