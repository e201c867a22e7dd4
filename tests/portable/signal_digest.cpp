// Prints a digest of everything the signal libraries compute from fixed
// inputs: the modulator's picture periods, the receiver chain's planes and
// display after every buffer under several settings, the viewer's decoded
// windows. The same program built for another processor, or run with the
// plain kernels (KAL_VECTOR=plain), must print the same lines: the results
// are defined to the bit, not to a tolerance.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "formats/movie_reader.h"
#include "formats/picture_signal.h"
#include "receiver/picture/receiver_chain.h"
#include "transmitter/signal/modulator.h"
#include "viewer/decode/window_decoder.h"

namespace {

// FNV-1a over raw bytes: any changed bit changes the digest.
class Digest {
 public:
  void add(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3ull;
  }
  template <typename T>
  void add(std::span<const T> values) {
    add(values.data(), values.size_bytes());
  }
  // Not-a-number (0 / 0 in slots without a carrier) comes out with its sign
  // bit set on x86-64 and clear on aarch64; both mean the same, so every NaN
  // counts as one value.
  void add(std::span<const double> values) {
    for (double v : values) {
      if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
      add(&v, sizeof v);
    }
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

void print(const std::string& name, const Digest& d) {
  std::printf("%-28s %016llx\n", name.c_str(), static_cast<unsigned long long>(d.value()));
}

using Bitmap = std::array<std::uint8_t, kal::kCaptureBitmapBytes>;

// Fixed pictures: noise (the raw 32-bit outputs of mt19937, defined by the
// standard), a diagonal ramp, colour bars.
std::vector<Bitmap> pictures() {
  std::vector<Bitmap> out(4);
  std::mt19937 gen(2024);
  for (auto& b : out[0]) b = static_cast<std::uint8_t>(gen() >> 24);
  for (std::size_t i = 0; i < out[1].size(); ++i) {
    const std::size_t x = (i % kal::kCaptureRowBytes) / 3, y = i / kal::kCaptureRowBytes;
    out[1][i] = static_cast<std::uint8_t>((x * 2 + y) & 0xff);
  }
  for (std::size_t i = 0; i < out[2].size(); ++i) {
    const std::size_t x = (i % kal::kCaptureRowBytes) / 3, channel = i % 3;
    out[2][i] = ((x / 12) >> channel) & 1 ? 230 : 20;
  }
  for (auto& b : out[3]) b = static_cast<std::uint8_t>(gen() >> 24 | 0x80);
  return out;
}

struct Case {
  const char* name;
  kal::ReceiverSettings settings;
};

std::vector<Case> receiverCases() {
  kal::ReceiverSettings tuned;
  tuned.fineTune = 0.46f;
  tuned.coarseTune = -3.2f;
  kal::ReceiverSettings filters;
  filters.subLineOffset2 = 0;
  filters.subLineOffset3 = 0;
  filters.horizontalFilter = true;
  filters.verticalInterpolation = true;
  kal::ReceiverSettings noise;
  noise.noiseFilter = true;
  noise.noiseStrength = kal::kNoiseHeavy;
  noise.colourBalance = 0;
  kal::ReceiverSettings colour;
  colour.saturation = 0;
  colour.contrast = 256;
  colour.brightness = 40;
  colour.colourBalance = -200;
  return {{"start", {}}, {"tuned", tuned}, {"filters", filters}, {"noise", noise}, {"colour", colour}};
}

}  // namespace

int main() {
  const std::vector<Bitmap> bitmaps = pictures();

  // The transmitted signal: every picture once, then again in reverse order.
  std::vector<std::int16_t> signal;
  for (std::size_t i = 0; i < bitmaps.size(); ++i) {
    std::vector<std::int16_t> period(kal::kTxSamplesPerPicture);
    kal::modulate(std::span<const std::uint8_t, kal::kCaptureBitmapBytes>(bitmaps[i]),
                  std::span<std::int16_t, kal::kTxSamplesPerPicture>(period));
    Digest d;
    d.add(std::span<const std::int16_t>(period));
    print("modulator picture " + std::to_string(i), d);
    signal.insert(signal.end(), period.begin(), period.end());
  }
  signal.insert(signal.end(), signal.rbegin(), signal.rend());

  // At the receiver's rate: every fifth sample, from an offset so that the
  // buffers do not start at a picture boundary.
  constexpr int kRateRatio = kal::kTxSampleRate / kal::kRxSampleRate;
  std::vector<std::int16_t> received;
  for (std::size_t n = 3 * kRateRatio + 2; n < signal.size(); n += kRateRatio) received.push_back(signal[n]);

  for (const Case& c : receiverCases()) {
    kal::ReceiverChain chain;
    chain.applySettings(c.settings);
    Digest planes, display;
    for (std::size_t at = 0; at + kal::kCaptureSamples <= received.size(); at += kal::kCaptureSamples) {
      chain.processBlock(
          std::span<const std::int16_t, kal::kCaptureSamples>(received.data() + at, kal::kCaptureSamples));
      for (const kal::SubLinePlanes& p : chain.demodulator().planes()) {
        planes.add(std::span<const double>(p.discriminator));
        planes.add(std::span<const double>(p.red));
        planes.add(std::span<const double>(p.blue));
      }
      display.add(chain.display().bytes());
    }
    print(std::string("receiver planes ") + c.name, planes);
    print(std::string("receiver display ") + c.name, display);
  }

  // The viewer: a movie of frames made from the received signal's bytes.
  std::vector<unsigned char> movieBytes(5 * kal::kFrameBytes);
  for (std::size_t i = 0; i < movieBytes.size(); ++i) {
    movieBytes[i] = static_cast<unsigned char>(received[i * 7 % received.size()] >> 4);
  }
  const kal::LoadedMovie movie = kal::movieFromBytes(movieBytes);
  kal::WindowDecoder decoder;
  Digest view;
  for (int averaging : {1, 3, 16}) {
    for (int position = 0; position < movie.positionCount; ++position) {
      decoder.decode(movie, position, averaging, 300, 7);
      view.add(std::span<const std::uint8_t>(decoder.display()));
    }
  }
  print("viewer windows", view);
  return 0;
}
