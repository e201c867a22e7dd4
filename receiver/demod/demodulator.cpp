#include "receiver/demod/demodulator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cpu/vector_dispatch.h"
#include "receiver/demod/fft256.h"

namespace kal {
namespace {

// The transforms of the last lines read up to one transform length past the
// history; those entries stay 0.
constexpr int kMixedSize = kHistorySamples + 2 * kFftSize;
constexpr int kMixedWritten = kHistorySamples + 1;  // entries 0..24576

// The stored bins, in the order they are measured: luma carriers, then colour.
constexpr int kMeasuredBins = kCarrierCount;
constexpr std::array<int, kMeasuredBins> measuredCarriers() {
  std::array<int, kMeasuredBins> c{};
  int i = 0;
  for (int k = kLumaFirstCarrier; k <= kLumaLastCarrier; ++k) c[i++] = k;
  for (int k = kRedFirstCarrier; k <= kBlueLastCarrier; ++k) c[i++] = k;
  return c;
}
constexpr std::array<int, kMeasuredBins> kMeasuredCarriers = measuredCarriers();
// Measured in the order of their slots, which follow one another from slot 10.
constexpr bool slotsInMeasuringOrder() {
  for (int i = 0; i < kMeasuredBins; ++i) {
    if (carrierSlot(kMeasuredCarriers[i]) != kFirstSlot + i) return false;
  }
  return true;
}
static_assert(slotsInMeasuringOrder() && kFftBatch % 8 == 0);

// Colour balance b adds b * s / kBalanceScale to the discriminator of slot s.
constexpr double kBalanceScale = 5000.0;
// A frequency offset of this many hertz makes a tune correction of 1.0 in the
// colour-difference planes.
constexpr double kTuneCorrectionHz = 11.0;

using Floats8 = float __attribute__((vector_size(32)));
// The same, at any float's address: loaded and stored whole (a copy through
// memcpy is split into halves and read back whole, which stalls).
using UnalignedFloats8 = float __attribute__((vector_size(32), aligned(4), may_alias));

// Clang keeps a vector type's own alignment through such a type (its
// sanitizer calls the access misaligned): there, a plain copy. (Vectors go by
// reference: by value, 32 bytes would depend on how the caller was compiled.)
[[gnu::always_inline]] inline void loadFloats8(Floats8& v, const float* p) {
#if defined(__clang__)
  std::memcpy(&v, p, sizeof v);
#else
  v = *reinterpret_cast<const UnalignedFloats8*>(p);
#endif
}
[[gnu::always_inline]] inline void storeFloats8(float* p, const Floats8& v) {
#if defined(__clang__)
  std::memcpy(p, &v, sizeof v);
#else
  *reinterpret_cast<UnalignedFloats8*>(p) = v;
#endif
}

// Frequency shift: out = -h * sin and -h * cos of the mixer phase, each product
// formed in double and rounded once to float.
KAL_CLONES_AVX2
void mix(const std::int16_t* __restrict h, const double* __restrict sine, const double* __restrict cosine,
         float* __restrict re, float* __restrict im, int count) {
  for (int n = 0; n < count; ++n) {
    const double v = -static_cast<double>(h[n]);
    re[n] = static_cast<float>(v * sine[n]);
    im[n] = static_cast<float>(v * cosine[n]);
  }
}

// Discriminator values of one line: the phase advance of each slot from the
// line before, normalised by the newer power, plus the colour-balance tilt;
// with `bytes`, also their record bytes (recordByte without the library call:
// limiting first is the same with integer limits, and adding and subtracting
// 1.5 * 2^52 rounds half to even; not-a-number fails both comparisons).
KAL_CLONES_AVX2
void discriminateLine(const float* __restrict re1, const float* __restrict im1, const float* __restrict re0,
                      const float* __restrict im0, const double* __restrict tilt, double* __restrict out,
                      std::int32_t* __restrict bytes) {
  for (int i = 0; i < kFrameSlots; ++i) {
    const double a = re1[i], b = im1[i], c = re0[i], d = im0[i];
    out[i] = (d * a - c * b) / (a * a + b * b) + tilt[i];
  }
  if (!bytes) return;
  for (int i = 0; i < kFrameSlots; ++i) {
    double x = 128.0 * out[i] + 128.0;
    x = x > 0.0 ? x : 0.0;
    x = x < 255.0 ? x : 255.0;
    bytes[i] = static_cast<std::int32_t>((x + 0x1.8p52) - 0x1.8p52);
  }
}

// Transposes an eight-by-eight block in registers: out[j * stride + i]
// receives rows[i][j].
[[gnu::always_inline]] inline void transpose8(const float* const* rows, float* out, int stride) {
  Floats8 r[8];
  for (int i = 0; i < 8; ++i) loadFloats8(r[i], rows[i]);
  Floats8 t[8], u[8], o[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  for (int i = 0; i < 8; i += 4) {
    u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int i = 0; i < 4; ++i) {
    o[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    o[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
  for (int j = 0; j < 8; ++j) storeFloats8(out + j * stride, o[j]);
}

// Copies the windows of eight lines into eight lanes of the interleaved batch:
// rows[i] points at the first sample of line i's window; out[n * stride + i]
// receives sample n.
KAL_CLONES_AVX2
void interleave8(const float* const* rows, float* out, int stride) {
  for (int n0 = 0; n0 < kFftSize; n0 += 8) {
    const float* at[8];
    for (int i = 0; i < 8; ++i) at[i] = rows[i] + n0;
    transpose8(at, out + n0 * stride, stride);
  }
}

// The measured bins of a transformed batch into the phasor rows of its lines
// (row `first` + b of lane b, slots 10..58 in measuring order), eight bins of
// eight lanes at a time.
KAL_CLONES_AVX2
void storeBins(const float* batch, float* phasors, int first) {
  const std::array<int, kFftSize>& rev = fftTables().bitReverse;
  constexpr int kBlocks = kMeasuredBins / 8;
  for (int b0 = 0; b0 < kFftBatch; b0 += 8) {
    float* rowStart = phasors + kPlaneSlots * (first + b0) + kFirstSlot;
    for (int g = 0; g < kBlocks; ++g) {
      const float* at[8];
      for (int i = 0; i < 8; ++i) at[i] = batch + rev[kMeasuredCarriers[8 * g + i]] * kFftBatch + b0;
      transpose8(at, rowStart + 8 * g, kPlaneSlots);
    }
    for (int i = 8 * kBlocks; i < kMeasuredBins; ++i) {
      for (int b = 0; b < 8; ++b) {
        rowStart[kPlaneSlots * b + i] = batch[rev[kMeasuredCarriers[i]] * kFftBatch + b0 + b];
      }
    }
  }
}

}  // namespace

std::uint8_t recordByte(double value) {
  if (std::isnan(value)) return 0;
  const double q = std::nearbyint(128.0 * value + 128.0);
  if (q <= 0.0) return 0;
  if (q >= 255.0) return 255;
  return static_cast<std::uint8_t>(q);
}

Demodulator::Demodulator() : mixedReal_(kMixedSize, 0.0f), mixedImag_(kMixedSize, 0.0f) {
  for (int p = 0; p < kSubLines; ++p) {
    phasorReal_[p].assign(kPlaneSize, 0.0f);
    phasorImag_[p].assign(kPlaneSize, 0.0f);
  }
}

void Demodulator::prepareMixer(float frequencyOffset) {
  if (mixerReady_ && frequencyOffset == mixerOffset_ && std::signbit(frequencyOffset) == std::signbit(mixerOffset_)) {
    return;
  }
  // The phase accumulator restarts at 0 every buffer, so its whole sequence,
  // and the sine and cosine of it, depend on the frequency offset alone.
  mixerSin_.resize(kMixedWritten);
  mixerCos_.resize(kMixedWritten);
  const double step =
      static_cast<double>(frequencyOffset) * static_cast<double>(kTwoPiFloat) / static_cast<double>(kRxSampleRate);
  float phase = 0.0f;
  for (int n = 0; n < kMixedWritten; ++n) {
    phase = static_cast<float>(static_cast<double>(phase) + step);
    if (phase > kTwoPiFloat) {
      phase = static_cast<float>(static_cast<double>(phase) - static_cast<double>(kTwoPiFloat));
    }
    mixerSin_[n] = std::sin(static_cast<double>(phase));
    mixerCos_[n] = std::cos(static_cast<double>(phase));
  }
  mixerOffset_ = frequencyOffset;
  mixerReady_ = true;
}

void Demodulator::measure(const SampleHistory& history, const ReceiverSettings& settings, float channelShift) {
  tuneOffset_ = settings.frequencyOffset();
  const float mixerOffset = channelShift == 0.0f ? tuneOffset_ : tuneOffset_ - channelShift;
  prepareMixer(mixerOffset);

  // Frequency shift of the whole history.
  const float* mr = mixedReal_.data();
  const float* mi = mixedImag_.data();
  mix(history.data(), mixerSin_.data(), mixerCos_.data(), mixedReal_.data(), mixedImag_.data(), kMixedWritten);

  const std::array<int, kSubLines> offsets = {0, settings.subLineOffset2, settings.subLineOffset3};
  // With a frequency offset of 0 the mixer phase stays 0, so the mixed signal
  // of a stretch of sound is the same in both passes over it: when the older
  // half now holds what was the newer half of the last measured history, the
  // windows that lie wholly inside it give again the phasors they gave then
  // (lines 48..95 then, lines 0..47 now) and are taken over, not recomputed.
  const bool unshifted = mixerOffset == 0.0f;
  const bool reuse = unshifted && lastUnshifted_ && offsets == lastOffsets_ &&
                     std::equal(history.begin(), history.begin() + kCaptureSamples, lastNewerHalf_.begin());

  // The batch's real and imaginary blocks, the second 128 bytes past a
  // multiple of 4 KiB from the first: the transform's loads from one block
  // then never wait for its stores to the other at the same offset.
  constexpr int kBatchFloats = kFftSize * kFftBatch;
  constexpr int kBlockGap = 32;
  alignas(64) float batch[2 * kBatchFloats + kBlockGap];
  float* re = batch;
  float* im = batch + kBatchFloats + kBlockGap;
  const std::array<int, kFftSize>& rev = fftTables().bitReverse;
  std::array<int, kSubLines> batchStart{};
  for (int p = 0; p < kSubLines; ++p) {
    float* phRe = phasorReal_[p].data();
    float* phIm = phasorImag_[p].data();
    int firstLine = 0;
    if (reuse) {
      // Line l's window ends inside the older half when 256 l + offset + 255 < 12288.
      firstLine = (kCaptureSamples - kFftSize - offsets[p]) / kRxSamplesPerLine + 1;
      const int rows = firstLine * kPlaneSlots;
      std::copy(phRe + kLinesPerPicture * kPlaneSlots, phRe + kLinesPerPicture * kPlaneSlots + rows, phRe);
      std::copy(phIm + kLinesPerPicture * kPlaneSlots, phIm + kLinesPerPicture * kPlaneSlots + rows, phIm);
    }
    // The last lines in batches of kFftBatch side by side, any lines before
    // them one at a time.
    batchStart[p] = kHistoryLines - (kHistoryLines - firstLine) / kFftBatch * kFftBatch;
    for (int l = firstLine; l < batchStart[p]; ++l) {
      const int start = kRxSamplesPerLine * l + offsets[p];
      float one[2][kFftSize];
      std::copy(mr + start, mr + start + kFftSize, one[0]);
      std::copy(mi + start, mi + start + kFftSize, one[1]);
      fft256(one[0], one[1]);
      for (int k : kMeasuredCarriers) {
        phRe[kPlaneSlots * l + carrierSlot(k)] = one[0][rev[k]];
        phIm[kPlaneSlots * l + carrierSlot(k)] = one[1][rev[k]];
      }
    }
  }
  // The batches of every sub-line over one run of lines one after another,
  // while that stretch of the mixed signal is still in the nearest cache.
  const int start = *std::min_element(batchStart.begin(), batchStart.end());
  for (int first = start; first < kHistoryLines; first += kFftBatch) {
    for (int p = 0; p < kSubLines; ++p) {
      if (first < batchStart[p]) continue;
      for (int b0 = 0; b0 < kFftBatch; b0 += 8) {
        const float* rowsRe[8];
        const float* rowsIm[8];
        for (int i = 0; i < 8; ++i) {
          const int start = kRxSamplesPerLine * (first + b0 + i) + offsets[p];
          rowsRe[i] = mr + start;
          rowsIm[i] = mi + start;
        }
        interleave8(rowsRe, re + b0, kFftBatch);
        interleave8(rowsIm, im + b0, kFftBatch);
      }
      fft256BatchCarriers(re, im);
      storeBins(re, phasorReal_[p].data(), first);
      storeBins(im, phasorImag_[p].data(), first);
    }
  }
  tookOver_ = reuse;
  lastUnshifted_ = unshifted;
  lastOffsets_ = offsets;
  std::copy(history.begin() + kCaptureSamples, history.begin() + kHistorySamples, lastNewerHalf_.begin());
}

void Demodulator::discriminate(int colourBalance, std::span<std::uint8_t> record) {
  const bool saving = !record.empty();
  std::int32_t bytes[kFrameSlots];
  double tilt[kFrameSlots];
  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    tilt[s - kFirstSlot] = static_cast<double>(colourBalance * s) / kBalanceScale;
  }
  // Sub-lines are independent; the record byte of line l, slot s, sub-line p
  // goes to position ((l - 1) * 49 + (s - 10)) * 3 + (p - 1) all the same.
  for (int p = 0; p < kSubLines; ++p) {
    const float* re = phasorReal_[p].data();
    const float* im = phasorImag_[p].data();
    double* disc = planes_[p].discriminator.data();
    for (int l = 1; l <= kHistoryLines; ++l) {
      const int now = kPlaneSlots * l + kFirstSlot;
      const int before = now - kPlaneSlots;
      discriminateLine(re + now, im + now, re + before, im + before, tilt, disc + now, saving ? bytes : nullptr);
      if (saving) {
        std::uint8_t* out = record.data() + (l - 1) * kLineBytes + p;
        for (int i = 0; i < kFrameSlots; ++i) out[i * kSubLines] = static_cast<std::uint8_t>(bytes[i]);
      }
    }
  }

  colourTune_ = static_cast<float>(static_cast<double>(tuneOffset_) / kTuneCorrectionHz);
  colourPlanesDue_ = true;
}

const std::array<SubLinePlanes, kSubLines>& Demodulator::planes() const {
  if (colourPlanesDue_) {
    const double tune = colourTune_;
    for (int p = 0; p < kSubLines; ++p) {
      SubLinePlanes& pl = planes_[p];
      for (int l = 1; l <= kHistoryLines; ++l) {
        const int row = kPlaneSlots * l;
        for (int j = 0; j < kSpreadColourSlots; ++j) {
          const double v = pl.discriminator[row + kRedFirstSlot + j] - tune;
          for (int i = 0; i < kColourSpread; ++i) pl.red[row + kFirstSlot + kColourSpread * j + i] = v;
        }
        const double b = pl.discriminator[row + kBlueFirstSlot] - tune;
        for (int s = kFirstSlot; s <= kBluePlaneLastSlot; ++s) pl.blue[row + s] = b;
      }
    }
    colourPlanesDue_ = false;
  }
  return planes_;
}

float Demodulator::phasorReal(int subLine, int line, int slot) const {
  return phasorReal_[subLine][kPlaneSlots * line + slot];
}
float Demodulator::phasorImag(int subLine, int line, int slot) const {
  return phasorImag_[subLine][kPlaneSlots * line + slot];
}

}  // namespace kal
