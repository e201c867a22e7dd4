// kalvox encode: pictures to a WAV file of the picture signal, one picture
// period (61440 samples at 48000/s) per picture.
#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "formats/picture_signal.h"
#include "platform/files/file_checks.h"
#include "platform/options/strict_number.h"
#include "platform/sound_file/sound_file_writer.h"
#include "tools/cli_support.h"
#include "tools/command_options.h"
#include "tools/commands.h"
#include "tools/picture_bitmap.h"

namespace kal {
namespace {

using cli::fail;

// Picture periods gathered in one reused buffer and handed to the writer a few
// at a time: the kernel takes a megabyte in one write for less than in eight.
class PeriodBatches {
 public:
  static constexpr std::size_t kPeriods = 8;

  explicit PeriodBatches(SoundFileWriter& writer) : writer_(writer), samples_(kPeriods * kTxSamplesPerPicture) {}

  // Room for the next period, in order; a full batch is written first.
  std::span<std::int16_t, kTxSamplesPerPicture> next() {
    if (count_ == kPeriods) flush();
    return std::span<std::int16_t, kTxSamplesPerPicture>(samples_.data() + count_++ * kTxSamplesPerPicture,
                                                         kTxSamplesPerPicture);
  }
  void flush() {
    writer_.write(std::span<const std::int16_t>(samples_.data(), count_ * kTxSamplesPerPicture));
    count_ = 0;
  }

 private:
  SoundFileWriter& writer_;
  std::vector<std::int16_t> samples_;
  std::size_t count_ = 0;
};

constexpr const char* kUsage =
    "usage: kalvox encode PICTURE... -o OUT.wav [--rate 48000|9600] [--lead N] [--repeat N]\n"
    "Makes one picture period (1.28 s) of the picture signal per picture, in the\n"
    "order given, and writes them to a mono 16-bit WAV file.\n"
    "  -o, --output OUT.wav  the file to write\n"
    "  --rate R              48000 (default, the modulator's own rate) or 9600\n"
    "                        (converted like a sound card would, for the receiver)\n"
    "  --lead N              N silent picture periods first (default 0)\n"
    "  --repeat N            send the pictures N times over (default 1)\n"
    "A picture of 96 x 128 pixels is sent as it stands; any other size is scaled\n"
    "to the transmitter's 160 x 128 picture area, of which columns 32..127 are sent.\n";

int encode(int argc, char** argv) {
  const cli::ParsedArgs args = cli::parseArgs(argc, argv, optionsOf("encode"));
  if (args.helpRequested) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.positional.empty()) fail("", "no picture given (kalvox encode --help)");
  const auto output = args.value("--output");
  if (!output) fail("", "no output file given: -o OUT.wav");
  const std::string rateText = args.value("--rate").value_or(std::to_string(kTxSampleRate));
  const auto rate = parseWholeNumber(rateText, 1, 1000000);
  if (!rate || (*rate != kTxSampleRate && *rate != kRxSampleRate)) {
    fail("--rate", "must be 48000 or 9600, not '" + rateText + "'");
  }
  const long lead = args.intValue("--lead", 0, 0, 10000);
  const long repeat = args.intValue("--repeat", 1, 1, 10000);

  // Read every picture before the output file is created, so a bad picture
  // leaves nothing behind (pictureBitmap: plain PNG pictures without Qt,
  // others with Qt's image reader, which needs no application object and no
  // display; in kalvox a picture that is not plain hands the command to
  // kalvox-pictures before anything is written). Sent once, each picture is
  // modulated into a reused batch buffer just before it is written, so the
  // signal never sits in memory whole; sent more than once, the periods are
  // kept rather than made again.
  for (const std::string& path : args.positional) cli::refuseSameFile(*output, path);
  std::vector<std::vector<std::uint8_t>> bitmaps;
  bitmaps.reserve(args.positional.size());
  for (const std::string& path : args.positional) bitmaps.push_back(pictureBitmap(path));
  std::vector<std::vector<std::int16_t>> periods;
  if (repeat > 1) {
    periods.resize(bitmaps.size());
    for (std::size_t i = 0; i < bitmaps.size(); ++i) modulateBitmap(bitmaps[i], periods[i]);
  }

  try {
    const long total = lead + repeat * static_cast<long>(bitmaps.size());
    SoundFileWriter writer(*output, kTxSampleRate, static_cast<int>(*rate),
                           static_cast<std::int64_t>(total) * kTxSamplesPerPicture);
    PeriodBatches batches(writer);
    for (long l = 0; l < lead; ++l) {
      cli::checkStopped();
      std::ranges::fill(batches.next(), std::int16_t{0});
    }
    for (long r = 0; r < repeat; ++r) {
      for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        cli::checkStopped();
        if (repeat > 1) {
          std::ranges::copy(periods[i], batches.next().begin());
        } else {
          modulateBitmap(bitmaps[i], batches.next());
        }
      }
    }
    batches.flush();
    writer.commit();
    std::printf("kalvox encode: %s: %ld picture period%s, %lld samples at %ld samples/s\n", output->c_str(), total,
                total == 1 ? "" : "s", static_cast<long long>(writer.fileSamples()), *rate);
  } catch (const SoundFileError& e) {
    fail(*output, e.what());
  }
  return 0;
}

}  // namespace

int runEncode(int argc, char** argv) {
  return cli::runCommand("encode", [&] { return encode(argc, argv); });
}

}  // namespace kal
