// Any bytes as settings and samples for the channel simulator: the first ten
// bytes choose the sample rate, fading and drift, shift, clock difference,
// noise, pass band and seed, the rest are 16-bit samples. Settings the rate cannot carry may
// only be refused with std::invalid_argument; everything else must run and
// give finite samples of the expected length.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "channel/channel_simulator.h"

namespace {

std::int16_t word(const std::uint8_t* p) {
  std::int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 10;
  constexpr std::size_t kMaxSamples = 20000;
  if (size < kHeader) return 0;
  static constexpr double kRates[] = {9600, 48000, 8000, 11025};
  const double rate = kRates[data[0] % 4];
  kal::channel::ChannelSettings s;
  s.fading = static_cast<kal::channel::Fading>(data[1] % 4);
  const int drift = data[1] >> 2;  // 0..63, the upper half negative
  s.driftHzPerSecond = (drift < 32 ? drift : drift - 64) / 4.0;
  s.shiftHz = word(data + 2) / 16.0;
  s.clockPpm = word(data + 4) / 3.0;
  if (data[6] != 255) s.snrDb = data[6] - 30.0;
  s.bandLowHz = data[7] * 20.0;
  s.bandHighHz = data[8] * 40.0 + 1.0;
  s.seed = data[9];

  std::vector<float> in;
  for (std::size_t i = kHeader; i + 1 < size && in.size() < kMaxSamples; i += 2) in.push_back(word(data + i));
  std::vector<float> out;
  try {
    out = kal::channel::simulateChannel(in, rate, s);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  const double expected = static_cast<double>(in.size()) / (1.0 + s.clockPpm * 1e-6);
  if (std::abs(static_cast<double>(out.size()) - expected) > 64) std::abort();
  for (const float v : out) {
    if (!std::isfinite(v)) std::abort();
  }
  return 0;
}
