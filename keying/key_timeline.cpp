/*
 * Turns the played sample position into keying steps with three states. Waiting lasts until played
 * reaches keyOnAt, Keyed lasts until keyOffAt, and Done returns None from then on. stalled() keeps
 * the last position and when it last moved.
 */
#include "keying/key_timeline.h"

#include <algorithm>

namespace kal {

KeyTimeline::KeyTimeline(KeyTiming timing, int sampleRate) : timing_(timing), sampleRate_(sampleRate) {}

void KeyTimeline::signalStartsAt(std::int64_t first) { first_ = first; }

void KeyTimeline::signalEndsAt(std::int64_t end) { end_ = end; }

// The lead is cut at sample 0. With first 300 and a 500 ms lead at 1000 Hz, the key comes on at 0.
std::int64_t KeyTimeline::keyOnAt() const { return std::max<std::int64_t>(0, first_ - samplesOf(timing_.leadMs)); }

std::int64_t KeyTimeline::keyOffAt() const { return end_ < 0 ? -1 : end_ + samplesOf(timing_.tailMs); }

bool KeyTimeline::stalled(std::int64_t played, std::int64_t nowMs, int limitMs) {
  // The first call, or any change in position, restarts the stall clock.
  if (lastPlayed_ < 0 || played != lastPlayed_) {
    lastPlayed_ = played;
    lastMoveMs_ = nowMs;
    return false;
  }
  return nowMs - lastMoveMs_ >= limitMs;
}

KeyTimeline::Step KeyTimeline::update(std::int64_t played, std::int64_t nowMs) {
  switch (state_) {
    case State::Done: return Step::None;
    case State::Waiting:
      // Checked before key-on, so output that has already passed keyOffAt ends with no step at
      // all.
      if (end_ >= 0 && played >= keyOffAt()) {
        // Everything has played before the key could come on (the output ran
        // ahead of the clock that drives this): keying now would send nothing.
        state_ = State::Done;
        return Step::None;
      }
      if (played < keyOnAt()) {
        if (!stalled(played, nowMs, timing_.startStallMs)) return Step::None;
        state_ = State::Done;
        return Step::Stalled;
      }
      state_ = State::Keyed;
      // The stall clock restarts at the key's moment, so stallMs counts from keying and not from
      // the wait.
      lastPlayed_ = played;
      lastMoveMs_ = nowMs;
      return Step::KeyOn;
    case State::Keyed: break;
  }
  if (end_ >= 0 && played >= keyOffAt()) {
    state_ = State::Done;
    return Step::KeyOff;
  }
  if (!stalled(played, nowMs, timing_.stallMs)) return Step::None;
  state_ = State::Done;
  return Step::Stalled;
}

}  // namespace kal
