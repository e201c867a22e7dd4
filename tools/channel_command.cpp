// kalvox channel: a sound file through the simulated voice channel (frequency
// shift, pass band, noise, sample-clock difference, fading), at the input's
// own sample rate.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "channel/channel_simulator.h"
#include "formats/picture_signal.h"
#include "platform/sound_file/sound_file_reader.h"
#include "platform/sound_file/sound_file_writer.h"
#include "tools/channel_options.h"
#include "tools/command_options.h"
#include "tools/cli_support.h"
#include "tools/commands.h"

namespace kal {
namespace {

using cli::fail;

// Usage printed for --help. The ranges and defaults it quotes are checked in the option code, not
// here, so keep both in step when changing either.
constexpr const char* kUsage =
    "usage: kalvox channel IN.wav OUT.wav --snr DB --shift HZ [--drift HZ/S]\n"
    "                      [--clock-ppm P] [--fading none|good|moderate|poor] [--seed N]\n"
    "                      [--band LO-HI]\n"
    "Passes a sound through a simulated single-sideband voice channel and writes it\n"
    "as a mono 16-bit WAV file at the input's sample rate, aligned with the input.\n"
    "  --snr DB        signal power (over the whole input, silence included) to the\n"
    "                  power of white noise in 2500 Hz, -30..100 dB; 'none' adds none\n"
    "  --shift HZ      tuning error: every frequency moves up by HZ (-1000..1000)\n"
    "  --drift HZ/S    the shift changes by HZ/S every second, -10..10 (default 0):\n"
    "                  at time t of the input it is HZ + HZ/S * t\n"
    "  --clock-ppm P   sample-clock difference, -10000..10000 ppm (default 0): +P\n"
    "                  means the sending sound card runs P ppm fast, so the output\n"
    "                  is shorter by that factor and every tone P ppm higher\n"
    "  --fading F      two-path fading (CCIR 520): none (default); good 0.5 ms,\n"
    "                  0.1 Hz; moderate 1 ms, 0.5 Hz; poor 2 ms, 1 Hz (second path\n"
    "                  delay, Doppler spread of each path)\n"
    "  --seed N        noise and fading follow from N (default 1): the same seed\n"
    "                  gives the same output\n"
    "  --band LO-HI    the receiver's pass band in Hz (default 100-3600)\n";

// The file the output really lands in: a symlink's target. Refuses a
// folder, a device or FIFO, and the input itself.
std::string outputTarget(const std::string& output, const std::string& input) {
  namespace fs = std::filesystem;
  // Errors from the status calls go into ec rather than throwing. A missing output file is simply
  // not checked and is returned unchanged.
  std::error_code ec;
  std::string target = output;
  if (fs::is_symlink(fs::symlink_status(output, ec))) {
    // weakly_canonical resolves a link even when its target does not exist yet, so a dangling link
    // still names the file to create.
    const fs::path resolved = fs::weakly_canonical(fs::path(output), ec);
    if (ec) fail(output, "cannot follow the link: " + ec.message());
    target = resolved.string();
  }
  struct stat out {};
  // All refusals happen before anything is opened for writing, so a refused output leaves no file
  // behind.
  if (::stat(target.c_str(), &out) == 0) {
    if (S_ISDIR(out.st_mode)) fail(output, "is a folder, not a file name");
    if (!S_ISREG(out.st_mode)) fail(output, "is not a regular file");
    struct stat in {};
    // Comparing device and inode catches the input reached under another name, through a link or
    // by a hard link, not only an identical path string.
    if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
      fail(output, "is the input file; give another name");
    }
  }
  return target;
}

// Opens `path` to deliver its samples at its own rate.
std::unique_ptr<SoundFileReader> openAtOwnRate(const std::string& path) {
  try {
    // The rate is known once the file is open; open it again to read at that rate.
    const int rate = SoundFileReader(path, kTxSampleRate).fileRate();
    return std::make_unique<SoundFileReader>(path, rate);
  } catch (const SoundFileError& e) {
    fail(path, e.what());
  }
}

int simulateChannel(int argc, char** argv) {
  const cli::ParsedArgs args = cli::parseArgs(argc, argv, optionsOf("channel"));
  if (args.helpRequested) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.positional.size() != 2) fail("", "expects an input and an output sound file (see --help)");
  const std::string& input = args.positional[0];
  const std::string& output = args.positional[1];
  const channel::ChannelSettings settings = channelSettingsFromArgs(args);
  const std::string target = outputTarget(output, input);

  // First pass: the input's power, the reference for the noise.
  std::unique_ptr<SoundFileReader> reader = openAtOwnRate(input);
  const int rate = reader->fileRate();
  // Some limits depend on the rate. With a 1200 samples/s file, a shift of 600 Hz is refused as
  // not below half the rate.
  checkChannelSettingsForRate(settings, rate);
  constexpr std::size_t kChunk = 1 << 16;
  std::vector<std::int16_t> pcm(kChunk);
  std::vector<float> in;
  double sum = 0.0;
  std::int64_t count = 0;
  try {
    // The loop ends when read returns 0. Each chunk adds its squared samples, so power is the mean
    // square over every sample, silence included. A sine of amplitude 8000 gives about 32,000,000.
    while (const std::size_t n = reader->read(pcm.data(), kChunk)) {
      for (std::size_t i = 0; i < n; ++i) sum += double(pcm[i]) * pcm[i];
      count += static_cast<std::int64_t>(n);
    }
  } catch (const SoundFileError& e) {
    fail(input, e.what());
  }
  // Without this check, the division below would be 0 / 0.
  if (count == 0) fail(input, "holds no samples");
  const double power = sum / static_cast<double>(count);

  // Second pass: the channel, straight into the output.
  reader = openAtOwnRate(input);
  std::size_t clipped = 0;
  std::int64_t written = 0;
  try {
    channel::ChannelSimulator simulator(settings, rate, power);
    SoundFileWriter writer(target, rate, rate);
    std::vector<float> out;
    std::vector<std::int16_t> outPcm;
    // Clears out after each write, so the next process call starts with an empty buffer and no
    // sample is written twice. Clipped counts samples that toPcm16 reports as limited to full
    // scale.
    auto flush = [&] {
      outPcm.clear();
      clipped += channel::toPcm16(out, outPcm);
      writer.write(outPcm);
      written += static_cast<std::int64_t>(outPcm.size());
      out.clear();
    };
    while (const std::size_t n = reader->read(pcm.data(), kChunk)) {
      // The stop check runs once per chunk of up to 65536 samples.
      cli::checkStopped();
      in.assign(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(n));
      simulator.process(in, out);
      flush();
    }
    // Finish hands over what the simulator still holds, so the output's length matches the
    // input's. Three seconds in gives 3 × rate samples out when no clock difference is set.
    simulator.finish(out);
    flush();
    // Commit comes only after every sample is written. An error above skips it.
    writer.commit();
  } catch (const SoundFileError& e) {
    fail(output, e.what());
  } catch (const std::invalid_argument& e) {
    fail("", e.what());
  }
  // SNR stays "none" when no --snr value was given, and the drift text appears only when drift is
  // nonzero.
  char snr[32] = "none";
  if (settings.snrDb) std::snprintf(snr, sizeof snr, "%g dB", *settings.snrDb);
  char drift[48] = "";
  if (settings.driftHzPerSecond != 0)
    std::snprintf(drift, sizeof drift, " drifting %g Hz/s", settings.driftHzPerSecond);
  std::printf(
      "kalvox channel: %s: %lld samples at %d samples/s; shift %g Hz%s, SNR %s, clock %g ppm, "
      "fading %s, seed %llu, band %g-%g Hz",
      output.c_str(), static_cast<long long>(written), rate, settings.shiftHz, drift, snr, settings.clockPpm,
      channel::fadingName(settings.fading), static_cast<unsigned long long>(settings.seed), settings.bandLowHz,
      settings.bandHighHz);
  if (clipped > 0) std::printf("; %zu samples clipped at full scale", clipped);
  std::printf("\n");
  return 0;
}

}  // namespace

// The tests see failures from here as exit status 2 with one line starting "kalvox channel: ".
int runChannel(int argc, char** argv) {
  return cli::runCommand("channel", [&] { return simulateChannel(argc, argv); });
}

}  // namespace kal
