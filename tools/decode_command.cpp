// kalvox decode: a recording of the picture signal through the receiver chain,
// one capture buffer at a time, into a movie file and pictures.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "formats/picture_signal.h"
#include "platform/files/file_checks.h"
#include "platform/sound_file/sound_file_reader.h"
#include "platform/sound_file/sound_truncation.h"
#include "receiver/picture/receiver_chain.h"
#include "receiver/whole/whole_receiver.h"
#include "tools/cli_support.h"
#include "tools/command_options.h"
#include "tools/commands.h"
#include "tools/decode_pictures.h"
#include "tools/raw_input.h"

namespace kal {
namespace {

namespace fs = std::filesystem;
using cli::fail;

// Printed for --help on standard output. The figures in it (12288 samples, 9600 samples/s, the
// ranges and the defaults) are written out by hand, so they have to be kept in step with
// kCaptureSamples, kRxSampleRate, the ReceiverSettings defaults and the limits passed to intValue
// and doubleValue below.
constexpr const char* kUsage =
    "usage: kalvox decode IN.wav [--movie OUT.49] [--png OUT.png] [--png-dir DIR] [--force] [--large]\n"
    "                    [--tune HZ] [--balance N] [--half-pixel on|off] [--saturation S]\n"
    "                    [--contrast C] [--brightness L] [--noise off|light|medium|heavy]\n"
    "                    [--hfilter on|off] [--vinterp on|off] [--auto-tune] [--pictures DIR]\n"
    "       kalvox decode - --raw-rate RATE [options]\n"
    "Runs a recording of the picture signal through the receiver, one capture buffer\n"
    "(12288 samples, 1.28 s at 9600 samples/s) at a time; other rates are resampled,\n"
    "of several channels the first is used, a last part shorter than a buffer is left.\n"
    "  --auto-tune       find the channel shift and take it off in the mixer, buffer\n"
    "                    by buffer; --tune then adds to it\n"
    "  --pictures DIR    whole pictures, found and tuned automatically, each as soon as\n"
    "                    it is complete: DIR/000001.png, ... (96 x 128, laid out like\n"
    "                    the sent picture) and DIR/pictures.csv\n"
    "  --raw-rate RATE   with IN = -: raw signed 16-bit mono samples at RATE from\n"
    "                    standard input (a pipe), pictures written as they arrive\n"
    "  --movie OUT.49    record a movie file: one frame per processed buffer\n"
    "  --png OUT.png     the picture as drawn after the last buffer (.png, .ppm, .bmp)\n"
    "  --png-dir DIR     the picture after every buffer: DIR/000001.png, 000002.png, ...\n"
    "  --force           replace numbered pictures already in the --png-dir folder\n"
    "  --large           draw the Large size (the newer picture enlarged), not Small\n"
    "  --tune HZ         frequency offset, -24 to 24 (default 0)\n"
    "  --balance N       colour balance, -200 to 200 (default 67)\n"
    "  --half-pixel X    on: sub-lines a third of a line apart (default); off: together\n"
    "  --saturation S    0 to 400 (default 200; 0 is monochrome)\n"
    "  --contrast C      0 to 256 (default 178)\n"
    "  --brightness L    0 to 256 (default 0)\n"
    "  --noise X         noise filter: off (default), light, medium or heavy\n"
    "  --hfilter X       horizontal filter on or off (default off)\n"
    "  --vinterp X       vertical interpolation on or off (default off)\n";

// An absent option gives the fallback. Only the exact words on and off are accepted; anything else
// goes to fail with the option's name, so "--hfilter yes" is reported as --hfilter.
bool onOff(const cli::ParsedArgs& args, const std::string& name, bool fallback) {
  const auto v = args.value(name);
  if (!v) return fallback;
  if (*v == "on") return true;
  if (*v == "off") return false;
  fail(name, "expects on or off, not '" + *v + "'");
}

// Starts from a default ReceiverSettings, and each field's current value is the fallback, so an
// option left out keeps the default. A value outside its range is rejected by the parser:
// --contrast 257 and --balance -201 both fail.
ReceiverSettings settingsFrom(const cli::ParsedArgs& args) {
  ReceiverSettings s;
  // The whole offset goes to the coarse tune, so the mixer sees it exactly.
  s.fineTune = 0.0f;
  // The range is inclusive, so 24 is accepted and 24.5 fails.
  s.coarseTune = static_cast<float>(args.doubleValue("--tune", 0.0, -24.0, 24.0));
  s.colourBalance = static_cast<int>(args.intValue("--balance", s.colourBalance, -200, 200));
  // With half-pixel off, both sub-line offsets are zero and the sub-lines are drawn together.
  const bool half = onOff(args, "--half-pixel", true);
  s.subLineOffset2 = half ? kSubLineOffset2 : 0;
  s.subLineOffset3 = half ? kSubLineOffset3 : 0;
  s.saturation = static_cast<int>(args.intValue("--saturation", s.saturation, 0, 400));
  s.contrast = static_cast<int>(args.intValue("--contrast", s.contrast, 0, 256));
  s.brightness = static_cast<int>(args.intValue("--brightness", s.brightness, 0, 256));
  // When --noise is absent, noiseFilter and noiseStrength keep their defaults.
  if (const auto noise = args.value("--noise")) {
    if (*noise == "off") {
      s.noiseFilter = false;
    } else if (*noise == "light" || *noise == "medium" || *noise == "heavy") {
      s.noiseFilter = true;
      // Only reached for the three accepted words, so the last branch can only be heavy.
      s.noiseStrength = *noise == "light" ? kNoiseLight : *noise == "medium" ? kNoiseMedium : kNoiseHeavy;
    } else {
      fail("--noise", "expects off, light, medium or heavy, not '" + *noise + "'");
    }
  }
  s.horizontalFilter = onOff(args, "--hfilter", false);
  s.verticalInterpolation = onOff(args, "--vinterp", false);
  // --large is a flag with no value; its presence alone picks the Large size.
  s.screenSize = args.has("--large") ? ScreenSize::Large : ScreenSize::Small;
  return s;
}

// The extension is lowered before the check, so "OUT.PNG" passes while "o.gif" fails. A name with
// no extension has an empty extension and also fails.
void checkPictureName(const std::string& path) {
  const std::string ext = fs::path(path).extension().string();
  std::string lower(ext.size(), ' ');
  std::transform(ext.begin(), ext.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower != ".png" && lower != ".ppm" && lower != ".bmp") {
    fail(path, "unknown picture type (use .png, .ppm or .bmp)");
  }
}

// A sound file whose header promises more sound than the file holds has lost
// its end.
void checkNotTruncated(const std::string& path) {
  // The result, when present, carries the byte count the header promises and the byte count
  // actually present; both appear in the single error line.
  if (const auto cut = findTruncation(path)) {
    fail(path, "truncated: the header promises " + std::to_string(cut->promisedBytes) +
                   " bytes of sound, the file holds " + std::to_string(cut->presentBytes));
  }
}

// A WAV file longer than its header says: reading it by the header would
// quietly leave the rest out.
void checkLengthAgrees(const std::string& path) {
  // Run after the truncation check, so a file that is both short and mismatched is reported as
  // truncated.
  if (const auto m = findWavLengthMismatch(path)) {
    fail(path, "the header says the file has " + std::to_string(m->headerBytes) + " bytes, it has " +
                   std::to_string(m->fileBytes) +
                   " (a WAV header cannot describe more than 4 GB; write such files as RF64)");
  }
}

// A progress bar on standard error, redrawn at most ten times a second.
class Progress {
 public:
  // Drawing only happens when the total is known and standard error is a terminal. Standard input
  // gives a total of 0, and a redirected standard error gets no carriage-return output. A total
  // above zero also keeps the divisions in update from dividing by zero.
  explicit Progress(long long total) : total_(total), enabled_(total > 0 && ::isatty(STDERR_FILENO)) {}
  void update(long long done) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // The time point starts at the clock's epoch, so the first call always draws. After that,
    // calls within 100 ms are skipped unless done has reached the total, so 100% is always shown.
    if (done < total_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const int width = 40;
    // Clamping keeps the bar from overfilling when more buffers arrive than expected. For example,
    // total 10 and done 3 gives filled = 40*3/10 = 12 and 30%.
    const long long shown = std::min(done, total_);
    const int filled = static_cast<int>(width * shown / total_);
    std::fprintf(stderr, "\r[%s%s] %3lld%%  %lld/%lld buffers", std::string(filled, '#').c_str(),
                 std::string(width - filled, '.').c_str(), 100 * shown / total_, done, total_);
    std::fflush(stderr);
    drawn_ = true;
  }
  void clear() {
    // A carriage return followed by the ANSI erase-to-end-of-line sequence wipes the bar before
    // the summary is printed. Nothing is written when no bar was drawn.
    if (drawn_) std::fputs("\r\033[K", stderr);
    drawn_ = false;
  }
  // Clearing again is harmless, since clear does nothing once drawn_ is false.
  ~Progress() { clear(); }

 private:
  long long total_;
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_{};
};

// Checks options and input, opens every output before any sample is read, and then feeds capture
// buffers to the whole-picture receiver and the receiver chain until the input runs short. It then
// closes the outputs and prints one summary line.
int decode(int argc, char** argv) {
  const cli::ParsedArgs args = cli::parseArgs(argc, argv, optionsOf("decode"));
  if (args.helpRequested) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // "good.wav good.wav" and an empty command line both end here.
  if (args.positional.size() != 1) fail("", "expects one input sound file (see --help)");
  const std::string input = args.positional[0];
  const ReceiverSettings settings = settingsFrom(args);
  const auto moviePath = args.value("--movie");
  const auto pngPath = args.value("--png");
  const auto pngDir = args.value("--png-dir");

  const bool autoTune = args.has("--auto-tune");
  const auto picturesDir = args.value("--pictures");
  const bool fromStdin = input == "-";
  if (fromStdin && !args.has("--raw-rate"))
    fail("-", "standard input needs --raw-rate RATE (raw signed 16-bit mono samples)");
  if (!fromStdin && args.has("--raw-rate")) fail("--raw-rate", "only with - (standard input) as the input");
  // Only meaningful with standard input, defaulting to the receiver's own rate. Values outside
  // 1000 to 768000, such as 0, fail.
  const int rawRate = static_cast<int>(args.intValue("--raw-rate", kRxSampleRate, 1000, 768000));
  // The receiver's own chain runs unless only whole pictures are asked for.
  const bool runChain = !picturesDir || moviePath || pngPath || pngDir || autoTune;

  // Outputs that are the input (or each other) would destroy what is read.
  if (moviePath) cli::refuseSameFile(*moviePath, input);
  if (pngPath) cli::refuseSameFile(*pngPath, input);
  // Also stops the movie and the final picture from being the same file.
  if (moviePath && pngPath && sameFile(*moviePath, *pngPath)) fail(*pngPath, "is also the --movie file");

  // The clock starts before the input is opened, so the reported time includes setup.
  const auto started = std::chrono::steady_clock::now();
  std::unique_ptr<SoundFileReader> reader;
  std::unique_ptr<RawInput> raw;
  if (fromStdin) {
    raw = std::make_unique<RawInput>(STDIN_FILENO, rawRate, kRxSampleRate);
  } else {
    try {
      // Any input that is not a regular file is rejected here, with a hint to read it as a stream
      // through -.
      requireRegularInput(input);
    } catch (const FileCheckError& e) {
      fail(input, std::string(e.what()) + ": not seekable; use - to read a stream from standard input");
    }
    // These checks come before the reader is built, so a file cut short is reported as truncated
    // rather than with a decoding error.
    checkNotTruncated(input);
    checkLengthAgrees(input);
    try {
      // The reader delivers samples at kRxSampleRate, whatever rate the file has.
      reader = std::make_unique<SoundFileReader>(input, kRxSampleRate);
    } catch (const SoundFileError& e) {
      fail(input, e.what());
    }
  }

  // Outputs are made ready before the work, so that a bad name fails at once.
  if (pngPath) {
    checkPictureName(*pngPath);
    // The probe only checks that the output can be made, and it is destroyed at the end of this
    // block without commit. The real --png is written by pictures->finish.
    cli::AtomicOutputFile probe(*pngPath);
  }
  std::optional<cli::AtomicOutputFile> movie;
  // Until commit, the movie is written to tempPath; the file under the given name appears only
  // after the last buffer.
  if (moviePath) movie.emplace(*moviePath);
  // This gives nullptr when no picture is asked for. Every later use checks for that.
  const std::unique_ptr<DecodePictures> pictures =
      openDecodePictures({pngPath, pngDir, picturesDir, args.has("--force"), settings.screenSize});
  std::unique_ptr<WholeReceiver> automatic;
  // Needed both for automatic tuning and for whole pictures.
  if (autoTune || picturesDir) automatic = std::make_unique<WholeReceiver>();
  std::vector<WholePicture> done;

  auto chain = std::make_unique<ReceiverChain>();
  chain->applySettings(settings);
  if (movie) {
    // Open and Start save before the first buffer.
    if (!chain->recorder().open(movie->tempPath())) fail(*moviePath, chain->recorder().error());
    // Open and Start save come before the first buffer, so every processed buffer becomes a movie
    // frame.
    chain->recorder().toggleSaving();
  }

  // Integer division ignores a trailing part shorter than a buffer: 2.5 buffers' worth gives a
  // total of 2. Standard input gives 0, which turns the bar off.
  Progress progress(reader ? reader->expectedSamples() / kCaptureSamples : 0);
  std::vector<std::int16_t> block(kCaptureSamples);
  long long buffers = 0;
  // The shift shown in the summary. It is taken from each finished picture and overridden by the
  // tracker once the tracker has started.
  double lastShift = 0.0;
  for (;;) {
    cli::checkStopped();
    std::size_t got = 0;
    try {
      // A single read, especially from a pipe, can return fewer samples than asked for, so reading
      // repeats until the block is full. A read of 0 means the input has ended.
      while (got < block.size()) {
        const std::size_t n = reader ? reader->read(block.data() + got, block.size() - got)
                                     : raw->read(block.data() + got, block.size() - got);
        if (n == 0) break;
        got += n;
      }
    } catch (const std::runtime_error& e) {
      fail(input, e.what());
    }
    // Every sample read goes to the whole receiver, including a short final part that the chain
    // never sees.
    if (automatic) {
      // Whole pictures are written as soon as they are complete, also from the
      // last part of the input.
      automatic->push(std::span<const std::int16_t>(block.data(), got), done);
      for (const WholePicture& p : done) {
        if (pictures) pictures->whole(p);
        lastShift = p.shiftHz;
      }
      done.clear();
      if (automatic->tracker().started()) lastShift = automatic->shiftHz();
    }
    // A short block means the input has ended. finish brings out any pictures still pending, and
    // then the loop stops without counting or processing the part.
    if (got < block.size()) {
      if (automatic) {
        automatic->finish(done);
        for (const WholePicture& p : done) {
          if (pictures) pictures->whole(p);
          lastShift = p.shiftHz;
        }
        done.clear();
      }
      break;  // a last part shorter than a buffer is left
    }
    if (runChain) {
      // automatic is always present here, because --auto-tune creates it. The shift is set before
      // each block, and --tune (in coarseTune) adds to it.
      if (autoTune) chain->setChannelShift(static_cast<float>(automatic->shiftHz()));
      // A false result is reported as a failure using the recorder's own error text.
      if (!chain->processBlock(std::span<const std::int16_t, kCaptureSamples>(block.data(), block.size()))) {
        fail(*moviePath, chain->recorder().error());
      }
    }
    ++buffers;
    // Buffers are counted from 1, which matches the file names 000001.png and so on.
    if (pictures) pictures->drawn(chain->display(), buffers);
    progress.update(buffers);
  }
  progress.clear();
  // Fails only when no full buffer was read and no whole picture was found. For example, short.wav
  // with --auto-tune --pictures still fails.
  if (buffers == 0 && !(pictures && pictures->wholeCount() > 0)) {
    fail(input, "shorter than one capture buffer (12288 samples at 9600 samples/s)");
  }

  if (movie) {
    // Close file after the last buffer.
    if (!chain->recorder().close()) fail(*moviePath, chain->recorder().error());
    movie->commit();
  }
  // Writes --png from the display as it stands after the last buffer, and keeps the folders.
  if (pictures) pictures->finish(chain->display());

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Counts only processed buffers: 2 buffers give 2*12288/9600 = 2.56 s. The short final part is
  // not counted.
  const double signal = static_cast<double>(buffers) * kCaptureSamples / kRxSampleRate;
  // --png adds exactly one picture; the whole pictures are not included in this count.
  const long long drawn = (pngPath ? 1 : 0) + (pictures ? pictures->folderCount() : 0);
  std::string found;
  if (automatic) {
    char text[160];
    // Three cases: the tracker never started, it started and is locked, or it started and is still
    // locking.
    std::snprintf(text, sizeof text, ", shift %+.2f Hz (%s)", lastShift,
                  !automatic->tracker().started()                     ? "not found"
                  : automatic->tracker().state() == LockState::Locked ? "locked"
                                                                      : "locking");
    found = text;
    // pictures is present here, because --pictures alone makes openDecodePictures return an
    // object.
    if (picturesDir) found += ", whole pictures " + std::to_string(pictures->wholeCount());
  }
  // Exactly one line goes to standard output. The real-time factor is 0 when no time was measured.
  std::printf(
      "kalvox decode: %lld buffer%s (%.2f s of signal), pictures %lld, movie frames %lld%s, %.3f s, %.0fx real time\n",
      buffers, buffers == 1 ? "" : "s", signal, drawn, movie ? buffers : 0LL, found.c_str(), seconds,
      seconds > 0 ? signal / seconds : 0.0);
  return 0;
}

}  // namespace

// Parses the arguments a second time only to decide whether pictures are asked for. A parse error
// answers false instead of throwing.
bool decodeWritesPictures(int argc, char** argv) {
  try {
    const cli::ParsedArgs args = cli::parseArgs(argc, argv, optionsOf("decode"));
    return !args.helpRequested && anyPicture({args.value("--png"), args.value("--png-dir"), args.value("--pictures")});
  } catch (const cli::CommandError&) {
    return false;
  }
}

// decode runs inside cli::runCommand under the command name decode.
int runDecode(int argc, char** argv) {
  return cli::runCommand("decode", [&] { return decode(argc, argv); });
}

}  // namespace kal
