// What the receiving station needs from automatic reception, whichever
// decoder does the work: samples in; the channel shift with its lock state,
// and the shift for the two-picture receiver's mixer to take off; and every
// whole picture once, as 96 x 128 RGB laid out like the sent picture, with
// its quality.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "formats/picture_signal.h"

namespace kal {

enum class TuningLock { Searching, Locking, Locked };

struct TuningStatus {
  double shiftHz = 0.0;     // how far the channel moved every carrier
  double confidence = 0.0;  // 0..1
  TuningLock lock = TuningLock::Searching;
};

struct StationPicture {
  long long number = 0;
  double startSeconds = 0.0;  // the picture boundary before it, from the first sample
  double shiftHz = 0.0;
  double ppm = 0.0;      // receiver clock against the sender's
  double quality = 0.0;  // dB
  // Top row first, red, green, blue bytes.
  std::array<std::uint8_t, kSourceWidth * kSourceHeight * 3> rgb{};
};

class AutoReception {
 public:
  virtual ~AutoReception() = default;
  // Takes the next samples at 9600/s; appends every picture they complete.
  virtual void push(std::span<const std::int16_t> samples, std::vector<StationPicture>& done) = 0;
  // Forgets the signal so far (a new input starts).
  virtual void reset() = 0;
  virtual TuningStatus tuning() const = 0;
  // The channel shift the two-picture receiver's mixer takes off, besides the
  // manual tuning (Hz; 0 before the first estimate).
  virtual double channelShiftHz() const = 0;
};

// The station's decoder.
std::unique_ptr<AutoReception> makeAutoReception();

}  // namespace kal
