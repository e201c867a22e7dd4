// Any bytes as the receiver's input: the receiver chain processes them as
// 16-bit samples, up to three capture buffers, with settings taken from the
// input's first bytes (any position of every control), changed between the
// buffers, and with the recorder saving when a flag says so.
//
// Input: [fine][coarse][balance low][balance high][saturation low][saturation
// high][contrast][brightness][flags] samples (little-endian 16-bit)...
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input_file.h"
#include "receiver/picture/receiver_chain.h"

namespace {

constexpr std::size_t kSettingsBytes = 9;
constexpr int kMaxBuffers = 3;

void check(bool condition) {
  if (!condition) std::abort();
}

// Settings as the controls can set them: every value in its range.
kal::ReceiverSettings settingsFrom(const std::uint8_t* s) {
  kal::ReceiverSettings r;
  r.fineTune = static_cast<float>(s[0] % 401 - 200) * 0.02f;
  r.coarseTune = static_cast<float>(s[1] % 201 - 100) * 0.1f;
  r.colourBalance = (s[2] | s[3] << 8) % 401 - 200;
  r.saturation = (s[4] | s[5] << 8) % 401;
  r.contrast = s[6] % 257;
  r.brightness = s[7] % 257;
  const std::uint8_t flags = s[8];
  const bool halfPixel = flags & 1;
  r.subLineOffset2 = halfPixel ? kal::kSubLineOffset2 : 0;
  r.subLineOffset3 = halfPixel ? kal::kSubLineOffset3 : 0;
  r.noiseFilter = flags & 2;
  r.horizontalFilter = flags & 4;
  r.verticalInterpolation = flags & 8;
  constexpr std::array<kal::NoiseStrength, 4> strengths = {kal::kNoiseLight, kal::kNoiseMedium, kal::kNoiseHeavy,
                                                           kal::kNoiseLight};
  r.noiseStrength = strengths[(flags >> 4) & 3];
  r.screenSize = flags & 64 ? kal::ScreenSize::Large : kal::ScreenSize::Small;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSettingsBytes) return -1;
  std::array<std::uint8_t, kSettingsBytes> settings;
  std::memcpy(settings.data(), data, kSettingsBytes);
  const bool record = settings[8] & 128;
  data += kSettingsBytes;
  size -= kSettingsBytes;

  // The samples, the last buffer filled up with silence.
  const std::size_t count = std::min<std::size_t>(size / 2, kMaxBuffers * kal::kCaptureSamples);
  const std::size_t buffers = std::max<std::size_t>(1, (count + kal::kCaptureSamples - 1) / kal::kCaptureSamples);
  std::vector<std::int16_t> samples(buffers * kal::kCaptureSamples, 0);
  for (std::size_t n = 0; n < count; ++n) {
    samples[n] = static_cast<std::int16_t>(data[2 * n] | data[2 * n + 1] << 8);
  }

  static kal::fuzz::InputFile movie;
  kal::ReceiverChain chain;
  if (record) {
    movie.write(nullptr, 0);
    check(chain.recorder().open(movie.path()) && chain.recorder().toggleSaving());
  }
  for (std::size_t b = 0; b < buffers; ++b) {
    chain.applySettings(settingsFrom(settings.data()));
    const bool written = chain.processBlock(std::span<const std::int16_t, kal::kCaptureSamples>(
        samples.data() + b * kal::kCaptureSamples, kal::kCaptureSamples));
    check(written);
    // The next buffer's settings: the bytes turned by one, so each control
    // takes another position.
    std::rotate(settings.begin(), settings.begin() + 1, settings.end());
  }
  check(chain.buffersProcessed() == static_cast<long long>(buffers));
  if (record) check(chain.recorder().close());
  return 0;
}
