// Reading periods in pieces of any size: boundaries counted, no sample lost,
// silence only when nothing is queued.
#include "platform/audio_out/period_queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace kal {
namespace {

TEST(PeriodQueue, PiecesAcrossBoundariesAndSilenceWhenDry) {
  PeriodQueue queue;
  std::vector<std::int16_t> a(10), b(10);
  std::iota(a.begin(), a.end(), 1);
  std::iota(b.begin(), b.end(), 101);
  queue.push(a);
  queue.push(b);
  EXPECT_EQ(queue.queuedBytes(), 40u);

  std::vector<std::int16_t> got(15);
  EXPECT_EQ(queue.read(reinterpret_cast<char*>(got.data()), 7), 0);  // an odd byte count
  EXPECT_EQ(queue.read(reinterpret_cast<char*>(got.data()) + 7, 23), 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(got[std::size_t(i)], i + 1);
  for (int i = 10; i < 15; ++i) EXPECT_EQ(got[std::size_t(i)], 91 + i);
  EXPECT_EQ(queue.queuedBytes(), 10u);

  std::vector<std::int16_t> rest(8, -1);
  EXPECT_EQ(queue.read(reinterpret_cast<char*>(rest.data()), 16), 1);
  EXPECT_EQ(rest[4], 110);
  EXPECT_EQ(rest[5], 0);
  EXPECT_EQ(rest[7], 0);
  EXPECT_EQ(queue.underrunBytes(), 6);
  EXPECT_EQ(queue.queuedBytes(), 0u);
}

}  // namespace
}  // namespace kal
