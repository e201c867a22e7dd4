// The carrier discriminator: shifts the sample history by the tuning, measures
// every carrier in every line at three sub-lines, and turns the phase advance of
// each carrier from line to line into the nine planes colour decoding reads, plus
// the record bytes of a movie frame pair.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/movie_frame.h"
#include "formats/picture_signal.h"
#include "receiver/settings.h"
#include "receiver/demod/capture_schedule.h"

namespace kal {

inline constexpr int kPlaneSlots = 128;                        // carrier slots 0..127
inline constexpr int kPlaneLines = kHistoryLines + 1;          // lines 0..96
inline constexpr int kPlaneSize = kPlaneLines * kPlaneSlots;   // 12416
inline constexpr int kRecordBytesPerBuffer = 2 * kFrameBytes;  // 14112

// The colour-difference planes: each colour slot from 46 on (the 13 colour
// carriers) spread over four slots from slot 10, the width of the luma slots,
// and the blue difference of carrier 19 alone over slots 10..81.
inline constexpr int kColourSpread = 4;
inline constexpr int kSpreadColourSlots = kLastSlot - kRedFirstSlot + 1;  // 13
inline constexpr int kBluePlaneLastSlot = 81;

// Slot of carrier k: luma 58..93 -> 10..45, colour 10..22 -> 46..58.
constexpr int carrierSlot(int carrier) { return carrier >= kLumaFirstCarrier ? carrier - 48 : carrier + 36; }
constexpr int slotCarrier(int slot) { return slot <= kLumaLastSlot ? slot + 48 : slot - 36; }

// Record byte of a discriminator value: 128 v + 128 rounded half to even,
// limited to 0..255; not-a-number gives 0.
std::uint8_t recordByte(double value);

// The planes of one sub-line, each indexed by 128 * line + slot.
struct SubLinePlanes {
  std::vector<double> discriminator = std::vector<double>(kPlaneSize, 0.0);
  std::vector<double> red = std::vector<double>(kPlaneSize, 0.0);
  std::vector<double> blue = std::vector<double>(kPlaneSize, 0.0);
};

class Demodulator {
 public:
  Demodulator();

  // Frequency shift by settings.frequencyOffset() and the three transform passes
  // over the whole history (fills the phasor planes). `channelShift` (Hz), found
  // by the automatic tuning, is taken off in the mixer as well; the tune
  // correction of the colour planes follows the settings' offset alone.
  void measure(const SampleHistory& history, const ReceiverSettings& settings, float channelShift = 0.0f);

  // Discriminator planes, record bytes, colour-difference planes, with the
  // tuning of the last measure. `record` is either empty (not saving) or the
  // 14112 bytes of the two frame slots that start at the recorder's slot counter.
  void discriminate(int colourBalance, std::span<std::uint8_t> record);

  // The planes of sub-lines 1, 2, 3 (indices 0, 1, 2). Only lines 1..96 are
  // written: of the discriminator plane slots 10..58, of the red plane slots
  // 10..61 (slot 46 + j less the tune correction, on slots 10 + 4j .. 13 + 4j),
  // of the blue plane slots 10..81 (slot 55 less the tune correction); every
  // other element stays 0. The colour-difference planes are spread out here,
  // on the first call after discriminate (so not from two threads at once).
  const std::array<SubLinePlanes, kSubLines>& planes() const;
  // The discriminator plane of sub-line p alone, and the tune correction the
  // colour-difference planes of the last discriminate hold.
  const std::vector<double>& discriminatorPlane(int subLine) const { return planes_[subLine].discriminator; }
  double colourPlaneTune() const { return colourTune_; }
  // Phasor of slot `slot` in line `line` of sub-line p (0..2), for tests.
  float phasorReal(int subLine, int line, int slot) const;
  float phasorImag(int subLine, int line, int slot) const;
  // Whether the last measure took the phasors of lines 0..46 over from the
  // measure before (untuned, same sub-line offsets, history shifted by one
  // buffer): their discriminator values then repeat those of lines 48..94 of
  // the buffer before, given the same colour balance.
  bool tookOverOlderHalf() const { return tookOver_; }
  // The mixed signal after the last measure (entries 0..24576 are written).
  std::span<const float> mixedReal() const { return mixedReal_; }
  std::span<const float> mixedImag() const { return mixedImag_; }

 private:
  void prepareMixer(float frequencyOffset);

  std::vector<float> mixedReal_, mixedImag_;
  std::array<std::vector<float>, kSubLines> phasorReal_, phasorImag_;
  mutable std::array<SubLinePlanes, kSubLines> planes_;
  // Whether the colour-difference planes still wait for the last discriminate.
  mutable bool colourPlanesDue_ = false;
  double colourTune_ = 0.0;
  // sin and cos of the mixer phase at every history sample, for the offset they
  // were made for: the phase sequence depends on the tuning only.
  std::vector<double> mixerSin_, mixerCos_;
  float mixerOffset_ = 0.0f;
  bool mixerReady_ = false;
  // The frequency offset of the last measure: the one tuning discriminate uses.
  float tuneOffset_ = 0.0f;
  // What the last measure saw, to take over the phasors of the older half.
  bool lastUnshifted_ = false;
  bool tookOver_ = false;
  std::array<int, kSubLines> lastOffsets_{};
  std::vector<std::int16_t> lastNewerHalf_ = std::vector<std::int16_t>(kCaptureSamples, 0);
};

}  // namespace kal
