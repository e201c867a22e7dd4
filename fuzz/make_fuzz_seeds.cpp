// Writes the seed corpora of the fuzz targets with the project's own encoder
// and recorder: a colour bar picture is modulated, written as sound files at
// several rates, received by the receiver chain and recorded as a movie file.
// Usage: make_fuzz_seeds CORPUS_DIR   (writes CORPUS_DIR/<target>/<seed>)
#include <sndfile.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/movie_frame.h"
#include "formats/picture_signal.h"
#include "platform/sound_file/resampler.h"
#include "platform/sound_file/sound_file_writer.h"
#include "receiver/picture/receiver_chain.h"
#include "transmitter/signal/modulator.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Eight vertical colour bars over a grey ramp, as a capture bitmap.
std::vector<std::uint8_t> colourBars() {
  static constexpr std::array<std::array<std::uint8_t, 3>, 8> kBars = {{{255, 255, 255},
                                                                        {0, 255, 255},
                                                                        {255, 255, 0},
                                                                        {0, 255, 0},
                                                                        {255, 0, 255},
                                                                        {0, 0, 255},
                                                                        {255, 0, 0},
                                                                        {0, 0, 0}}};  // blue, green, red
  std::vector<std::uint8_t> bitmap(kal::kCaptureBitmapBytes);
  for (int row = 0; row < kal::kSourceHeight; ++row) {
    for (int x = 0; x < kal::kSourceWidth; ++x) {
      std::uint8_t* px = &bitmap[static_cast<std::size_t>(row * kal::kCaptureRowBytes + 3 * x)];
      if (row < 32) {
        px[0] = px[1] = px[2] = static_cast<std::uint8_t>(x * 255 / (kal::kSourceWidth - 1));
      } else {
        const auto& bar = kBars[static_cast<std::size_t>(x * 8 / kal::kSourceWidth)];
        px[0] = bar[0];
        px[1] = bar[1];
        px[2] = bar[2];
      }
    }
  }
  return bitmap;
}

std::vector<std::int16_t> encodePicture() {
  const std::vector<std::uint8_t> bitmap = colourBars();
  std::vector<std::int16_t> signal(kal::kTxSamplesPerPicture);
  kal::modulate(std::span<const std::uint8_t, kal::kCaptureBitmapBytes>(bitmap.data(), bitmap.size()),
                std::span<std::int16_t, kal::kTxSamplesPerPicture>(signal.data(), signal.size()));
  return signal;
}

void writeSound(const fs::path& path, std::span<const std::int16_t> signal48k, int fileRate) {
  fs::create_directories(path.parent_path());
  const fs::path tmp = path.string() + ".tmp.wav";
  kal::SoundFileWriter writer(tmp.string(), kal::kTxSampleRate, fileRate);
  writer.write(signal48k);
  writer.commit();
  fs::rename(tmp, path);
}

// Writes the signal in another container than the encoder's 16-bit WAV, so
// that the reader's other paths (float samples, several channels, compressed
// formats) have seeds too. The signal is taken as it is, at `rate`.
void writeSoundAs(const fs::path& path, std::span<const std::int16_t> signal, int rate, int channels, int format) {
  fs::create_directories(path.parent_path());
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);  // it holds a time stamp
  std::vector<short> frames;
  for (const std::int16_t v : signal) frames.insert(frames.end(), static_cast<std::size_t>(channels), v);
  sf_writef_short(file, frames.data(), static_cast<sf_count_t>(signal.size()));
  if (sf_close(file) != 0) throw std::runtime_error("cannot finish " + path.string());
}

// The signal repeated over `periods` picture periods, at the receiver's rate.
std::vector<std::int16_t> receive(const std::vector<std::int16_t>& signal48k, int periods) {
  kal::Resampler resampler(kal::kTxSampleRate, kal::kRxSampleRate);
  std::vector<std::int16_t> received;
  for (int p = 0; p <= periods; ++p) resampler.process(signal48k, received);
  return received;
}

// Receives `periods` picture periods of the signal and records them.
std::vector<std::uint8_t> recordMovie(const std::vector<std::int16_t>& signal48k, int periods,
                                      const fs::path& scratch) {
  const std::vector<std::int16_t> received = receive(signal48k, periods);
  kal::ReceiverChain chain;
  const std::string moviePath = (scratch / "seed.49").string();
  if (!chain.recorder().open(moviePath) || !chain.recorder().toggleSaving()) {
    throw std::runtime_error("recorder: " + chain.recorder().error());
  }
  for (int b = 0; b < periods; ++b) {
    chain.processBlock(std::span<const std::int16_t, kal::kCaptureSamples>(
        received.data() + static_cast<std::size_t>(b) * kal::kCaptureSamples, kal::kCaptureSamples));
  }
  if (!chain.recorder().close()) throw std::runtime_error("recorder: " + chain.recorder().error());
  return readFile(moviePath);
}

std::vector<std::uint8_t> movieSeed(std::array<std::uint8_t, 5> parameters, const std::vector<std::uint8_t>& movie,
                                    std::size_t length) {
  std::vector<std::uint8_t> seed(parameters.begin(), parameters.end());
  seed.insert(seed.end(), movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(length));
  return seed;
}

// The receiver chain's settings bytes, then `count` received samples.
std::vector<std::uint8_t> chainSeed(std::array<std::uint8_t, 9> settings, const std::vector<std::int16_t>& received,
                                    std::size_t count) {
  std::vector<std::uint8_t> seed(settings.begin(), settings.end());
  for (std::size_t n = 0; n < count; ++n) {
    const auto v = static_cast<std::uint16_t>(received[n]);
    seed.push_back(static_cast<std::uint8_t>(v & 0xff));
    seed.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return seed;
}

std::vector<std::uint8_t> argvSeed(std::initializer_list<const char*> args) {
  std::vector<std::uint8_t> seed;
  for (const char* a : args) {
    if (!seed.empty()) seed.push_back(0);
    for (const char* c = a; *c; ++c) seed.push_back(static_cast<std::uint8_t>(*c));
  }
  return seed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_fuzz_seeds CORPUS_DIR\n", stderr);
    return 2;
  }
  try {
    const fs::path root = argv[1];
    const fs::path scratch = fs::temp_directory_path() / ("kal-seeds-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    const std::vector<std::int16_t> signal = encodePicture();

    // Sound files: short pieces of the signal at the receiver's rate, at the
    // transmitter's rate and at a rate that needs conversion.
    const std::span<const std::int16_t> piece(signal.data(), kal::kTxSamplesPerLine * 8);
    writeSound(root / "sound_file" / "signal_9600.wav", piece, kal::kRxSampleRate);
    writeSound(root / "sound_file" / "signal_48000.wav", piece.first(kal::kTxSamplesPerLine * 2), kal::kTxSampleRate);
    writeSound(root / "sound_file" / "signal_8000.wav", piece, 8000);
    const std::span<const std::int16_t> shortPiece = piece.first(1024);
    writeSoundAs(root / "sound_file" / "float_9600.wav", shortPiece, kal::kRxSampleRate, 1,
                 SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeSoundAs(root / "sound_file" / "stereo_11025.wav", shortPiece, 11025, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    writeSoundAs(root / "sound_file" / "signal_9600.flac", shortPiece, kal::kRxSampleRate, 1,
                 SF_FORMAT_FLAC | SF_FORMAT_PCM_16);

    // Movie files as the recorder writes them, whole and cut in a frame, with
    // the averaging count, position, brightness and contrast in front.
    const std::vector<std::uint8_t> movie = recordMovie(signal, 3, scratch);
    if (movie.size() != 3u * kal::kFrameBytes) throw std::runtime_error("unexpected movie size");
    writeFile(root / "movie" / "three_frames", movieSeed({1, 0, 0, 0, 89}, movie, movie.size()));
    writeFile(root / "movie" / "partial_frame", movieSeed({16, 1, 0, 20, 128}, movie, 2 * kal::kFrameBytes + 500));
    writeFile(root / "movie" / "short", movieSeed({4, 0, 0, 0, 89}, movie, 300));

    // Receiver input: the start values over two buffers; tuned off by 1.5 Hz
    // with every filter and the recorder on over one and a half.
    const std::vector<std::int16_t> received = receive(signal, 2);
    writeFile(root / "receiver_chain" / "start_values",
              chainSeed({200, 100, 0x0b, 0x01, 200, 0, 178, 0, 0x01}, received, 2 * kal::kCaptureSamples));
    writeFile(root / "receiver_chain" / "tuned_filtered_recorded",
              chainSeed({225, 80, 200, 0, 0x90, 0x01, 255, 30, 0xaf}, received, 3 * kal::kCaptureSamples / 2));

    // Caption files.
    writeFile(root / "caption" / "plain", bytesOf("KALVOX TEST PICTURE,1,2\r\n"));
    writeFile(root / "caption" / "quoted", bytesOf("  \"CQ, CQ\r\nde KALVOX\"\t,x\n"));
    writeFile(root / "caption" / "utf8", bytesOf("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC,\x1A"));
    writeFile(root / "caption" / "cp1252", bytesOf("Caf\xE9 \x80\x93\tend\x1Arest"));

    // Command lines, arguments separated by zero bytes.
    writeFile(root / "command_line" / "encode",
              argvSeed({"encode", "card.png", "-o", "s.wav", "--rate", "9600", "--repeat=3"}));
    writeFile(root / "command_line" / "decode", argvSeed({"decode", "s.wav", "--movie", "r.49", "--tune", "-1.5",
                                                          "--noise=heavy", "--large", "--", "-x"}));
    writeFile(root / "command_line" / "view",
              argvSeed({"view", "r.49", "--png-dir", "out", "--average", "16", "--ticks=5", "-h"}));
    writeFile(root / "command_line" / "channel",
              argvSeed({"channel", "s.wav", "r.wav", "--snr", "6", "--shift=-37.5", "--drift", "0.2", "--clock-ppm",
                        "1000", "--fading", "moderate", "--seed", "7", "--band", "300-3000"}));
    writeFile(root / "command_line" / "channel_no_noise",
              argvSeed({"channel", "s.wav", "r.wav", "--snr=none", "--shift", "0", "--band=0-24000"}));
    writeFile(root / "command_line" / "compare", argvSeed({"compare", "a.png", "b.png"}));
    writeFile(root / "command_line" / "testpicture", argvSeed({"testpicture", "bars", "b.png"}));
    fs::remove_all(scratch);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
