// The picture periods of a run of capture bitmaps, handed over in order. With
// a second core two pictures are modulated at once, one on a worker thread;
// the periods and their order are the same either way.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kal {

using PeriodUse = std::function<void(const std::vector<std::int16_t>& period)>;

// Hands the period of each of `bitmaps` (capture bitmaps) to `use`, in order,
// on the calling thread; two at once when `twoAtOnce`. An exception from `use`
// ends the run once the worker's picture is done.
void forEachPeriod(std::span<const std::vector<std::uint8_t>> bitmaps, const PeriodUse& use, bool twoAtOnce);

// The same, two at once when this machine has a second core.
void forEachPeriod(std::span<const std::vector<std::uint8_t>> bitmaps, const PeriodUse& use);

}  // namespace kal
