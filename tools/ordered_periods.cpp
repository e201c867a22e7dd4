#include "tools/ordered_periods.h"

#include <future>
#include <thread>

#include "tools/picture_bitmap.h"

namespace kal {

void forEachPeriod(std::span<const std::vector<std::uint8_t>> bitmaps, const PeriodUse& use, bool twoAtOnce) {
  std::vector<std::int16_t> first, second;
  for (std::size_t i = 0; i < bitmaps.size(); i += twoAtOnce ? 2 : 1) {
    // The worker's future is declared after the buffer it fills, so that it
    // is waited for before the buffer goes, whatever `use` throws.
    std::future<void> worker;
    const bool pair = twoAtOnce && i + 1 < bitmaps.size();
    if (pair) worker = std::async(std::launch::async, [&, i] { modulateBitmap(bitmaps[i + 1], second); });
    modulateBitmap(bitmaps[i], first);
    use(first);
    if (pair) {
      worker.get();
      use(second);
    }
  }
}

void forEachPeriod(std::span<const std::vector<std::uint8_t>> bitmaps, const PeriodUse& use) {
  forEachPeriod(bitmaps, use, std::thread::hardware_concurrency() >= 2);
}

}  // namespace kal
