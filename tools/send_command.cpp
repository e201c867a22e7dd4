// kalvox send: pictures played through a sound output without a window, the
// radio keyed for exactly that time. For beacons and scripts.
#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "formats/picture_signal.h"
#include "keying/key_method.h"
#include "platform/audio_out/audio_output.h"
#include "platform/audio_out/output_keyer.h"
#include "tools/cli_support.h"
#include "tools/command_options.h"
#include "tools/commands.h"
#include "tools/picture_period.h"

namespace kal {
namespace {

using cli::fail;

// Printed to stdout on --help.
constexpr const char* kUsage =
    "usage: kalvox send PICTURE... [--device NAME] [--key METHOD] [--repeat N] [--lead N]\n"
    "                   [--key-lead MS] [--tail MS]\n"
    "Plays one picture period (1.28 s) of the picture signal per picture through a\n"
    "sound output and keys the radio for exactly that time.\n"
    "  --device NAME    the sound output by description or id (kalvox devices lists\n"
    "                   them); default: the default output\n"
    "  --key METHOD     key the transmitter while sending:\n"
    "                     rts:PORT or dtr:PORT      a serial port's line (/dev/ttyUSB0, or N for COM N)\n"
    "                     cat:MODEL:DEVICE[:SPEED]  hamlib's radio MODEL on its CAT port\n"
    "                     rigctld:HOST:PORT         a rigctld daemon\n"
    "  --repeat N       send the pictures N times over (default 1)\n"
    "  --lead N         N silent picture periods first, keyed (default 0)\n"
    "  --key-lead MS    key this long before the first sample (default 200)\n"
    "  --tail MS        release this long after the last sample has played (default 100)\n"
    "SIGTERM, SIGINT and SIGHUP release the transmitter at once and end the run.\n"
    "Exit status: 0 sent, 1 the sound output or the radio failed or the run was\n"
    "stopped, 2 bad input.\n";

// Silence the sound output plays before the key comes on: sound servers often
// take a moment to settle after a stream starts, and the signal must not
// carry that hiccup.
constexpr int kSettleMs = 500;

// Only the handler writes it; the event loop polls it through the timer below, because a handler
// may do little more than set a flag.
volatile std::sig_atomic_t stopSignal = 0;

void requestStop(int signal) { stopSignal = signal; }

// Installs requestStop for the three signals and puts the previous actions back on destruction, so
// the handler applies only for the span of one send run.
class StopSignals {
 public:
  StopSignals() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous_[i]);
  }
  ~StopSignals() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  }

 private:
  static constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
  struct sigaction previous_[3]{};
};

// Converts to the local 8-bit encoding for stderr.
std::string text(const QString& s) { return s.toLocal8Bit().toStdString(); }

int sendPictures(int argc, char** argv) {
  const cli::ParsedArgs args = cli::parseArgs(argc, argv, optionsOf("send"));
  if (args.helpRequested) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.positional.empty()) fail("", "no picture given (kalvox send --help)");
  // Ranges are enforced by intValue: repeat 1 to 10000, lead 0 to 10000.
  const long repeat = args.intValue("--repeat", 1, 1, 10000);
  const long lead = args.intValue("--lead", 0, 0, 10000);
  KeyTiming timing;
  // The defaults are KeyTiming's own member values.
  timing.leadMs = static_cast<int>(args.intValue("--key-lead", timing.leadMs, 0, 10000));
  timing.tailMs = static_cast<int>(args.intValue("--tail", timing.tailMs, 0, 10000));
  std::optional<KeyMethod> method;
  if (const auto keyText = args.value("--key")) {
    std::string error;
    method = parseKeyMethod(*keyText, &error);
    if (!method) fail("--key", error);
  }

  // Every picture is read before anything is keyed or played.
  std::vector<std::vector<std::int16_t>> pictures;
  // picturePeriod throws on a bad picture, so a bad file ends the run before the key is opened or
  // the device is started.
  for (const std::string& path : args.positional) pictures.push_back(picturePeriod(path));

  // QCoreApplication keeps references to argc and argv, so both live in this frame for as long as
  // the app.
  int appArgc = 1;
  char appName[] = "kalvox";
  char* appArgv[] = {appName, nullptr};
  QCoreApplication app(appArgc, appArgv);

  QAudioDevice device;
  if (const auto name = args.value("--device")) {
    device = AudioOutput::findDevice(QString::fromStdString(*name));
    if (device.isNull()) fail("--device", "no sound output \"" + *name + "\" (kalvox devices lists them)");
  }

  auto runtimeError = [](const std::string& message) {
    std::fprintf(stderr, "kalvox send: %s\n", message.c_str());
    return 1;
  };
  std::unique_ptr<TransmitterKey> key;
  if (method) {
    key = makeTransmitterKey(*method);
    std::string error;
    // The key is opened before the sound device; failing to open it ends the run with status 1.
    if (!key->open(&error)) return runtimeError(error);
  }

  const StopSignals stopSignals;
  AudioOutput audio;
  OutputKeyer keyer(audio);
  keyer.setKey(key.get());
  keyer.setTiming(timing);
  // The sample index where the keyer starts watching: the settle time plus the key lead, in output
  // samples. With the 200 ms default lead, that covers 700 ms.
  const std::int64_t first = std::int64_t{kSettleMs + timing.leadMs} * kTxSampleRate / 1000;
  QString error;
  if (!audio.startDevice(&error, device, first)) return runtimeError(text(error));

  // Lead periods, then the pictures over and over; a few periods are kept
  // queued ahead of the device, each made as one is handed over.
  const long total = lead + repeat * static_cast<long>(pictures.size());
  const std::vector<std::int16_t> silence(kTxSamplesPerPicture, 0);
  long queued = 0;
  auto queueNext = [&] {
    if (queued >= total) return;
    audio.queuePeriod(queued < lead ? silence : pictures[static_cast<std::size_t>(queued - lead) % pictures.size()]);
    ++queued;
  };
  // Three periods are queued up front. After that, each handed-over period queues one more until
  // total is reached, so the queue stays about three periods ahead.
  for (int i = 0; i < 3; ++i) queueNext();
  QObject::connect(&audio, &AudioOutput::periodHandedOver, &app, queueNext);

  int status = 0;
  // Reports key changes only when a key was given.
  QObject::connect(&keyer, &OutputKeyer::keyedChanged, &app, [&](bool keyed) {
    if (key) std::fprintf(stderr, "kalvox send: %s %s\n", keyed ? "keyed" : "released", key->name().c_str());
  });
  QObject::connect(&keyer, &OutputKeyer::finished, &app, [&] { QCoreApplication::exit(0); });
  QObject::connect(&keyer, &OutputKeyer::failed, &app, [&](const QString& message) {
    status = runtimeError(text(message));
    QCoreApplication::exit(1);
  });
  QTimer signalWatch;
  // Polls the flag every 10 ms. On a signal it releases the key before anything else, then leaves
  // the loop with status 1.
  QObject::connect(&signalWatch, &QTimer::timeout, &app, [&] {
    if (!stopSignal) return;
    signalWatch.stop();
    keyer.release();
    status = runtimeError(std::string("stopped by ") +
                          (stopSignal == SIGINT   ? "SIGINT"
                           : stopSignal == SIGHUP ? "SIGHUP"
                                                  : "SIGTERM") +
                          (key ? "; transmitter released" : ""));
    QCoreApplication::exit(1);
  });
  signalWatch.start(10);
  // The keyer learns where the signal starts and where it ends: total periods after first.
  keyer.watch(first);
  keyer.endAt(first + std::int64_t{total} * kTxSamplesPerPicture);
  const int loop = app.exec();
  // Releases again after the loop on every way out, then stops the device and closes the key.
  keyer.release();
  audio.stopDevice();
  if (key) key->close();
  if (loop == 0 && status == 0) {
    std::printf("kalvox send: %ld picture period%s (%.2f s)%s%s\n", total, total == 1 ? "" : "s",
                double(total) * kTxSamplesPerPicture / kTxSampleRate, key ? ", keyed through " : "",
                key ? key->name().c_str() : "");
    return 0;
  }
  // A loop that ended non-zero with no recorded status still gives 1.
  return status != 0 ? status : 1;
}

int listDevices(int argc, char** argv) {
  const cli::ParsedArgs args = cli::parseArgs(argc, argv, optionsOf("devices"));
  // Any positional argument is bad input: the usage goes to stderr and the status is
  // kBadInputStatus.
  if (args.helpRequested || !args.positional.empty()) {
    std::fputs("usage: kalvox devices\nLists the sound outputs and inputs, the defaults marked with *.\n",
               args.helpRequested ? stdout : stderr);
    return args.helpRequested ? 0 : cli::kBadInputStatus;
  }
  int appArgc = 1;
  char appName[] = "kalvox";
  char* appArgv[] = {appName, nullptr};
  QCoreApplication app(appArgc, appArgv);
  auto list = [](const char* kind, const QList<QAudioDevice>& devices, const QAudioDevice& standard) {
    std::printf("%s:\n", kind);
    if (devices.isEmpty()) std::printf("  (none)\n");
    // The default device is marked with '*', and its id is shown in brackets.
    for (const QAudioDevice& d : devices)
      std::printf("  %s %s  [%s]\n", d == standard ? "*" : " ", d.description().toLocal8Bit().constData(),
                  d.id().constData());
  };
  list("outputs", QMediaDevices::audioOutputs(), QMediaDevices::defaultAudioOutput());
  list("inputs", QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput());
  return 0;
}

}  // namespace

int runSend(int argc, char** argv) {
  return cli::runCommand("send", [&] { return sendPictures(argc, argv); });
}

int runDevices(int argc, char** argv) {
  return cli::runCommand("devices", [&] { return listDevices(argc, argv); });
}

}  // namespace kal
