/*
 * Converts interleaved device frames of unsigned 8-bit, 16-bit, 32-bit or float samples into mono
 * signed 16-bit by scaling each channel to the 16-bit range and averaging. appendMonoInt16() walks
 * whole frames, using bytesPerSample() for the stride and sampleValue() for each channel. Mono
 * 16-bit input is copied directly.
 */
#include "platform/audio_in/sample_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kal {

namespace {

std::size_t bytesPerSample(DeviceSampleFormat format) {
  switch (format) {
    case DeviceSampleFormat::UInt8: return 1;
    case DeviceSampleFormat::Int16: return 2;
    case DeviceSampleFormat::Int32: return 4;
    case DeviceSampleFormat::Float: return 4;
  }
  return 2;
}

// One sample scaled to the 16-bit range.
double sampleValue(const std::byte* p, DeviceSampleFormat format) {
  switch (format) {
    // Unsigned 8-bit centres on 128: byte 255 becomes 127 × 256 = 32512, and byte 0 becomes
    // −32768.
    case DeviceSampleFormat::UInt8: return (static_cast<int>(std::to_integer<std::uint8_t>(*p)) - 128) * 256.0;
    case DeviceSampleFormat::Int16: {
      std::int16_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case DeviceSampleFormat::Int32: {
      std::int32_t v;
      std::memcpy(&v, p, sizeof v);
      // Scales down to the top 16 bits, so 0x7FFF0000 divided by 65536 gives 32767.
      return v / 65536.0;
    }
    case DeviceSampleFormat::Float: {
      float v;
      std::memcpy(&v, p, sizeof v);
      // NaN and infinities become silence; finite values outside ±1.0 are left to the clamp in
      // appendMonoInt16().
      return std::isfinite(v) ? v * 32768.0 : 0.0;
    }
  }
  return 0.0;
}

}  // namespace

void appendMonoInt16(std::span<const std::byte> bytes, DeviceSampleFormat format, int channels,
                     std::vector<std::int16_t>& out) {
  if (channels < 1) return;
  const std::size_t sampleBytes = bytesPerSample(format);
  const std::size_t frameBytes = sampleBytes * static_cast<std::size_t>(channels);
  // Bytes after the last whole frame are ignored, so an incomplete frame adds nothing.
  const std::size_t frames = bytes.size() / frameBytes;
  out.reserve(out.size() + frames);
  for (std::size_t f = 0; f < frames; ++f) {
    const std::byte* frame = bytes.data() + f * frameBytes;
    if (format == DeviceSampleFormat::Int16 && channels == 1) {
      std::int16_t v;
      std::memcpy(&v, frame, sizeof v);
      out.push_back(v);
      continue;
    }
    double sum = 0.0;
    for (int c = 0; c < channels; ++c) sum += sampleValue(frame + c * sampleBytes, format);
    // Stereo 100 and 101 sum to 201 with a mean of 100.5, which the current rounding mode (to even
    // by default) makes 100; the clamp turns a float 1.0 (32768) into 32767.
    const double mean = std::clamp(std::nearbyint(sum / channels), -32768.0, 32767.0);
    out.push_back(static_cast<std::int16_t>(mean));
  }
}

}  // namespace kal
