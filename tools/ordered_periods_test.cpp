// Periods two at a time: the same periods in the same order as one at a
// time, for odd and even counts, and a failure in the middle stops the run.
#include "tools/ordered_periods.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "formats/picture_signal.h"
#include "tools/picture_bitmap.h"

namespace kal {
namespace {

TEST(OrderedPeriodsTest, TwoAtOnceGivesEachPeriodInOrder) {
  std::mt19937 gen(9);
  std::vector<std::vector<std::uint8_t>> bitmaps(5, std::vector<std::uint8_t>(kCaptureBitmapBytes));
  for (auto& bitmap : bitmaps) {
    for (auto& b : bitmap) b = static_cast<std::uint8_t>(gen());
  }
  std::vector<std::vector<std::int16_t>> expected(bitmaps.size());
  for (std::size_t i = 0; i < bitmaps.size(); ++i) modulateBitmap(bitmaps[i], expected[i]);
  for (const std::size_t count : {1, 2, 5}) {
    for (const bool twoAtOnce : {false, true}) {
      SCOPED_TRACE(std::to_string(count) + (twoAtOnce ? " two at once" : " one at a time"));
      std::vector<std::vector<std::int16_t>> got;
      forEachPeriod(std::span(bitmaps).first(count), [&](const auto& period) { got.push_back(period); }, twoAtOnce);
      EXPECT_EQ(got, std::vector(expected.begin(), expected.begin() + static_cast<long>(count)));
    }
  }
}

TEST(OrderedPeriodsTest, AFailedUseEndsTheRun) {
  const std::vector<std::vector<std::uint8_t>> bitmaps(4, std::vector<std::uint8_t>(kCaptureBitmapBytes, 0x80));
  int used = 0;
  auto failSecond = [&](const std::vector<std::int16_t>&) {
    if (++used == 2) throw std::runtime_error("disk full");
  };
  EXPECT_THROW(forEachPeriod(bitmaps, failSecond, true), std::runtime_error);
  EXPECT_EQ(used, 2);
}

}  // namespace
}  // namespace kal
