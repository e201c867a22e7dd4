// When the transmitter is keyed and released, reckoned in samples of the sound
// stream as the sound output reports them played: keyed `lead` before the
// first sample of the signal, released `tail` after its last, so that the
// radio is keyed for exactly the signal whatever the output's buffering.
// A played position that stands still while keyed means the output has
// stalled, and the key is given up.
#pragma once

#include <cstdint>

namespace kal {

struct KeyTiming {
  int leadMs = 200;    // keyed this long before the first sample of the signal
  int tailMs = 100;    // released this long after its last sample has played
  int stallMs = 2000;  // released when the output plays nothing for this long
  // Given up when the output has not reached the key's moment and plays
  // nothing for this long (nothing is keyed yet, but nothing will be sent).
  int startStallMs = 10000;
};

class KeyTimeline {
 public:
  enum class Step { None, KeyOn, KeyOff, Stalled };

  KeyTimeline(KeyTiming timing, int sampleRate);

  // The signal begins at stream sample `first`.
  void signalStartsAt(std::int64_t first);
  // The signal ends before stream sample `end`; open-ended until this is said.
  void signalEndsAt(std::int64_t end);

  // The output has played `played` samples of the stream at `nowMs` (any
  // steady clock). Says what to do now; each step is given once. Stalled
  // comes while keyed, or while waiting for the key's moment.
  Step update(std::int64_t played, std::int64_t nowMs);

  bool keyed() const { return state_ == State::Keyed; }
  bool done() const { return state_ == State::Done; }
  std::int64_t keyOnAt() const;
  std::int64_t keyOffAt() const;  // -1 while open-ended

 private:
  enum class State { Waiting, Keyed, Done };

  std::int64_t samplesOf(int ms) const { return std::int64_t{ms} * sampleRate_ / 1000; }
  // Notes the played position; true once it has stood still for `limitMs`.
  bool stalled(std::int64_t played, std::int64_t nowMs, int limitMs);

  KeyTiming timing_;
  int sampleRate_;
  std::int64_t first_ = 0;
  std::int64_t end_ = -1;
  State state_ = State::Waiting;
  std::int64_t lastPlayed_ = -1;
  std::int64_t lastMoveMs_ = 0;
};

}  // namespace kal
