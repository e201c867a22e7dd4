/*
 * Turns kalcast's command line into KalcastOptions with QCommandLineParser, checking each value
 * and how the options combine. A false return means stop without running. Help and version put
 * their text in *error with exit code 0, and every other failure puts the reason there with code
 * 2; error and exitCode may be null. On failure options may be partly filled. On success, periods,
 * key and the two millisecond fields keep the caller's values unless their options were given.
 */
#include "transmitter/app/kalcast_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <cmath>

#include "formats/picture_signal.h"
#include "platform/files/file_checks.h"
#include "platform/options/strict_number.h"

namespace kal {

namespace {

// About 40 years of picture periods, and 10^9 s: far past any run.
constexpr long kMaxPeriods = 1000000000;
// Upper bound for --seconds. At the 1.28 s period of the help text, 1e9 s is 781250000 periods,
// which stays under kMaxPeriods.
constexpr double kMaxSeconds = 1e9;

}  // namespace

bool parseKalcastOptions(const QStringList& arguments, KalcastOptions& options, QString* error, int* exitCode) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "kalcast, the Kalvox transmitter: sends the picture area as the picture signal.\n"
      "The caption is the first field of TESTPATT.INI in the current folder.\n"
      "The environment variable KALCAST_CAMERA (FORMAT:URL) names the camera input too.");
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption video("video", "Open a video file or still picture at start.", "file");
  const QCommandLineOption camera("camera", "Start with the camera.");
  const QCommandLineOption cameraInput("camera-input",
                                       "Camera input as FORMAT:URL, e.g. v4l2:/dev/video1 or lavfi:testsrc.", "input");
  const QCommandLineOption crawl("crawl", "Switch the caption crawl on at start.");
  const QCommandLineOption play("play", "Start stepping the video one frame a second.");
  const QCommandLineOption output("output", "Write the signal to this WAV file instead of the sound device.",
                                  "file.wav");
  const QCommandLineOption fast("fast", "With --output: write as fast as the pictures are made.");
  const QCommandLineOption periods(
      "periods", "Stop after this many picture periods (1.28 s each; the first two are silent).", "n");
  const QCommandLineOption seconds("seconds", "Stop after this many seconds of signal (rounded up to whole periods).",
                                   "s");
  const QCommandLineOption saveGrabs("save-grabs", "Save every grabbed picture as DIR/grab-NNNN.png.", "dir");
  const QCommandLineOption noSound("no-sound", "Do not open the sound device.");
  const QCommandLineOption device("device", "Play on the output device NAME (description or id; see --list-devices).",
                                  "name");
  const QCommandLineOption listDevices("list-devices", "List the sound output devices and exit.");
  const QCommandLineOption fit("fit",
                               "Keep the picture's aspect: fit it into the sent columns, centred, instead of "
                               "stretching it to the picture area.");
  const QCommandLineOption key("key",
                               "Key the transmitter while sending: rts:PORT, dtr:PORT, cat:MODEL:DEVICE[:SPEED] "
                               "or rigctld:HOST:PORT.",
                               "method");
  const QCommandLineOption keyLead("key-lead", "Key this long before the first sample (default 200).", "ms");
  const QCommandLineOption tail("tail", "Release this long after the last sample has played (default 100).", "ms");
  parser.addOptions({video, camera, cameraInput, crawl, play, output, fast, periods, seconds, saveGrabs, noSound,
                     device, listDevices, fit, key, keyLead, tail});
  parser.addPositionalArgument("file", "Video file or still picture to open (same as --video).", "[file]");

  // Every usage error goes through this lambda, which sets exit code 2 and returns false, so each
  // check can simply return its result.
  auto fail = [&](const QString& message) {
    if (error) *error = message;
    if (exitCode) *exitCode = 2;
    return false;
  };
  // Unknown options and missing option values are reported by the parser itself.
  if (!parser.parse(arguments)) return fail(parser.errorText());
  // Every option once: a second value would silently win over the first.
  const QStringList given = parser.optionNames();
  for (const QString& name : given) {
    // optionNames() has one entry per occurrence on the command line, which is why counting finds
    // a repeated option.
    if (given.count(name) > 1) return fail("--" + name + " given more than once");
  }
  // Help is checked after the duplicate test, so --help given twice is refused instead of printing
  // help.
  if (parser.isSet("help")) {
    if (exitCode) *exitCode = 0;
    if (error) *error = parser.helpText();
    return false;
  }
  if (parser.isSet("version")) {
    if (exitCode) *exitCode = 0;
    if (error) *error = "kalcast " + QString(KALVOX_VERSION);
    return false;
  }
  const QStringList positional = parser.positionalArguments();
  // At most one positional file is allowed. It and --video name the same thing, so only one of the
  // two may be given.
  if (positional.size() > 1) return fail("more than one file given");
  options.video = parser.value(video);
  if (!positional.isEmpty()) {
    if (!options.video.isEmpty()) return fail("give the file either with --video or alone, not both");
    options.video = positional.front();
  }
  options.camera = parser.isSet(camera);
  options.cameraInput = parser.value(cameraInput);
  options.crawl = parser.isSet(crawl);
  options.play = parser.isSet(play);
  options.output = parser.value(output);
  options.fast = parser.isSet(fast);
  options.saveGrabs = parser.value(saveGrabs);
  options.noSound = parser.isSet(noSound);
  options.device = parser.value(device);
  options.listDevices = parser.isSet(listDevices);
  options.fit = parser.isSet(fit);
  // The exclusion checks run in this order, so with --device and --no-sound together the --device
  // message is the one reported.
  if (!options.device.isEmpty() && (options.noSound || !options.output.isEmpty()))
    return fail("--device plays on a sound device; it excludes --no-sound and --output");
  if (options.fast && options.output.isEmpty()) return fail("--fast needs --output");
  // sameFile is consulted only when both names are given, and an --output it reports as the video
  // itself is refused.
  if (!options.output.isEmpty() && !options.video.isEmpty() &&
      sameFile(options.output.toStdString(), options.video.toStdString()))
    return fail("--output " + options.output + " is the same file as the video: not overwritten");
  if (options.noSound && !options.output.isEmpty()) return fail("--no-sound and --output exclude each other");
  if (parser.isSet(periods) && parser.isSet(seconds)) return fail("give --periods or --seconds, not both");
  if (parser.isSet(periods)) {
    const std::string text = parser.value(periods).toStdString();
    // The count must be from 1 to kMaxPeriods. A zero, negative or non-numeric count fails with
    // the expected range in the message.
    const auto n = parseWholeNumber(text, 1, kMaxPeriods);
    if (!n) return fail("--periods " + QString::fromStdString(wholeNumberExpected(text, 1, kMaxPeriods)));
    options.periods = *n;
  }
  if (parser.isSet(seconds)) {
    const std::string text = parser.value(seconds).toStdString();
    // At least 1 ms of signal is required, so the period count below is at least 1.
    const auto s = parseRealNumber(text, 0.001, kMaxSeconds);
    if (!s) return fail("--seconds " + QString::fromStdString(realNumberExpected(text, 0.001, kMaxSeconds)));
    // The count is rounded up to whole periods. The 1e-9 stops floating error from turning an
    // exact multiple into one period more: at 1.28 s a period, 2.56 s gives 2 and 2.57 s gives 3,
    // and 0.001 s gives 1.
    options.periods = static_cast<std::int64_t>(std::ceil(*s * kTxSampleRate / kTxSamplesPerPicture - 1e-9));
  }
  if (parser.isSet(key)) {
    std::string reason;
    // An empty result means the method did not parse, and reason then says why.
    options.key = parseKeyMethod(parser.value(key).toStdString(), &reason);
    if (!options.key) return fail("--key: " + QString::fromStdString(reason));
    // The key is timed against samples reaching the sound device, so it is refused when nothing
    // plays there.
    if (!options.output.isEmpty() || options.noSound)
      return fail("--key needs the sound device (not --output or --no-sound)");
  }
  // Both millisecond options share one check. Each pair binds an option to the field it fills, and
  // an option not given leaves its field's default.
  for (const auto& [option, value] : {std::pair{&keyLead, &options.keyLeadMs}, std::pair{&tail, &options.tailMs}}) {
    if (!parser.isSet(*option)) continue;
    bool ok = false;
    const int ms = parser.value(*option).toInt(&ok);
    // Accepts only whole numbers from 0 to 10000 inclusive, so a value such as "200ms" is refused.
    if (!ok || ms < 0 || ms > 10000)
      return fail("--" + option->names().front() + " needs milliseconds from 0 to 10000");
    *value = ms;
  }
  // The --save-grabs folder must already exist, because it is not created here.
  if (!options.saveGrabs.isEmpty() && !QDir(options.saveGrabs).exists())
    return fail("the folder " + options.saveGrabs + " does not exist");
  // The exit code is set to 0 on success too, for callers that read it either way.
  if (exitCode) *exitCode = 0;
  return true;
}

}  // namespace kal
