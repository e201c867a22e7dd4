// Turns interleaved device samples of any common sample format into mono signed
// 16-bit samples (the mean of the channels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kal {

enum class DeviceSampleFormat { UInt8, Int16, Int32, Float };

// Appends the mono samples of `bytes` (whole frames only) to `out`.
void appendMonoInt16(std::span<const std::byte> bytes, DeviceSampleFormat format, int channels,
                     std::vector<std::int16_t>& out);

}  // namespace kal
