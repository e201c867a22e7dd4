// The keying timeline driven by a played position that moves as a sound
// output's does: keyed lead before the signal, released tail after it, given
// up when the output stands still.
#include "keying/key_timeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace kal {
namespace {

using Step = KeyTimeline::Step;
constexpr int kRate = 1000;  // one sample a millisecond keeps the cases readable

struct Event {
  std::int64_t ms;
  Step step;
  bool operator==(const Event&) const = default;
};

// Plays at real time from `startMs` on, except while the output stands still
// in [stallFrom, stallTo); polled every 10 ms for `untilMs`.
std::vector<Event> run(KeyTimeline& timeline, std::int64_t startMs, std::int64_t untilMs, std::int64_t stallFrom = -1,
                       std::int64_t stallTo = -1) {
  std::vector<Event> events;
  std::int64_t played = 0;
  for (std::int64_t now = 0; now <= untilMs; now += 10) {
    if (now > startMs && !(now > stallFrom && now <= stallTo)) played += 10;
    const Step step = timeline.update(played, now);
    if (step != Step::None) events.push_back({now, step});
  }
  return events;
}

TEST(KeyTimeline, KeyedForExactlyTheSignalOrUntilTheOutputStalls) {
  struct Case {
    const char* what;
    KeyTiming timing;
    std::int64_t first, end;  // the signal in stream samples (-1: open-ended)
    std::int64_t startMs, stallFrom, stallTo;
    std::vector<Event> expected;
  };
  const KeyTiming usual{200, 100, 2000, 3000};
  const Case cases[] = {
      {"lead and tail", usual, 1000, 3560, 0, -1, -1, {{800, Step::KeyOn}, {3660, Step::KeyOff}}},
      {"output starts late", usual, 1000, 3560, 1500, -1, -1, {{2300, Step::KeyOn}, {5160, Step::KeyOff}}},
      {"lead longer than the silence before",
       {500, 0, 2000, 3000},
       300,
       1000,
       0,
       -1,
       -1,
       {{0, Step::KeyOn}, {1000, Step::KeyOff}}},
      {"open-ended signal stays keyed", usual, 1000, -1, 0, -1, -1, {{800, Step::KeyOn}}},
      {"a short pause is no stall", usual, 1000, 8000, 0, 2000, 3900, {{800, Step::KeyOn}}},
      {"stall while keyed", usual, 1000, 8000, 0, 2000, 9000, {{800, Step::KeyOn}, {4000, Step::Stalled}}},
      {"a pause before keying waits", usual, 1000, 3000, 0, 100, 3000, {{3700, Step::KeyOn}, {6000, Step::KeyOff}}},
      {"a long stall before keying gives up", usual, 1000, 3000, 0, 100, 5000, {{3100, Step::Stalled}}},
  };
  for (const Case& c : cases) {
    KeyTimeline timeline(c.timing, kRate);
    timeline.signalStartsAt(c.first);
    if (c.end >= 0) timeline.signalEndsAt(c.end);
    EXPECT_EQ(run(timeline, c.startMs, 6000, c.stallFrom, c.stallTo), c.expected) << c.what;
  }
}

TEST(KeyTimeline, NothingToKeyWhenTheOutputRanPastTheEnd) {
  KeyTimeline timeline({200, 100, 2000}, kRate);
  timeline.signalStartsAt(1000);
  timeline.signalEndsAt(2000);
  EXPECT_EQ(timeline.update(5000, 0), Step::None);
  EXPECT_TRUE(timeline.done());
  EXPECT_FALSE(timeline.keyed());
  EXPECT_EQ(timeline.update(6000, 10), Step::None);
}

}  // namespace
}  // namespace kal
