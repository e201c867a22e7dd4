/*
 * Computes 256-point complex transforms in place, on float data with twiddle products in double.
 * fft256 does one transform stage by stage, and the batch forms run precomputed radix-4 passes
 * over kFftBatch interleaved transforms through a kernel chosen once. Both take input in natural
 * order and leave the spectrum in bit-reversed order, so callers read bin k at bitReverse[k]. The
 * tables are built on first use. For the carrier-only form, the batch tables also record which
 * unit outputs lead to a luma or colour carrier bin, and they group the units of the later passes
 * by those outputs.
 */
#include "receiver/demod/fft256.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "formats/picture_signal.h"
#include "platform/cpu/vector_dispatch.h"
#include "receiver/demod/fft256_kernels.h"

namespace kal {
namespace {

FftTables buildTables() {
  FftTables t{};
  const double pi = 4.0 * std::atan(1.0);
  // Angles 2 pi k / 256 for k below half the size; the butterflies only use angles from 0 up to
  // pi.
  const double step = 2.0 * pi / kFftSize;
  for (int k = 0; k < kFftHalf; ++k) {
    const double angle = k * step;
    t.cosine[k] = static_cast<float>(std::cos(angle));
    t.sine[k] = static_cast<float>(std::sin(angle));
  }
  for (int n = 0; n < kFftSize; ++n) {
    int r = 0;
    // Reverses the kFftStages low bits of n. With 8 bits, n = 1 gives 128 and n = 6 gives 96.
    for (int b = 0; b < kFftStages; ++b) {
      if (n & (1 << b)) r += 1 << (kFftStages - 1 - b);
    }
    t.bitReverse[n] = r;
  }
  return t;
}

}  // namespace

const FftTables& fftTables() {
  // Built on the first call; initialisation of a function-local static is thread-safe.
  static const FftTables tables = buildTables();
  return tables;
}

void fft256(float* real, float* imag) {
  const FftTables& t = fftTables();
  // Decimation in frequency, with span = 2^s from 128 down to 1. Each pair q, q + span keeps its
  // sum at q and puts the difference times (cos + i sin) of r at p. No scaling is applied, and the
  // output ends in bit-reversed order.
  for (int s = kFftStages - 1; s >= 0; --s) {
    const int span = 1 << s;
    const int groups = 1 << (kFftStages - 1 - s);
    for (int g = 0; g < groups; ++g) {
      const int base = 2 * span * g;
      for (int a = 0; a < span; ++a) {
        const int q = base + a;
        const int p = q + span;
        // groups * span is always 128, so r stays in the table. For example, span 64, groups 2 and
        // a = 5 give r = 10.
        const int r = groups * a;
        const float sumRe = real[p] + real[q];
        const float sumIm = imag[p] + imag[q];
        const float difRe = real[q] - real[p];
        const float difIm = imag[q] - imag[p];
        const double c = t.cosine[r];
        const double sn = t.sine[r];
        real[p] = static_cast<float>(c * difRe - sn * difIm);
        imag[p] = static_cast<float>(sn * difRe + c * difIm);
        real[q] = sumRe;
        imag[q] = sumIm;
      }
    }
  }
}

// The batch forms: the same butterflies as fft256, grouped into radix-4 units
// (fft256_passes.h), each done for kFftBatch transforms at once in vector lanes.
namespace {

// Owns the storage the FftPassTables view points into. It lives in a function-local static, so
// those pointers stay valid.
struct PassTables {
  std::array<double, kFftTwiddlesPerUnit * kFftPassUnits> twiddles{};
  // Each twiddle repeated kFftWideTwiddleCopies times in a row, 32-byte aligned.
  alignas(32) std::array<double, kFftWideTwiddleCopies * kFftTwiddlesPerUnit * kFftPassUnits> wideTwiddles{};
  std::array<std::uint8_t, kFftPasses * kFftUnitsPerPass> carrierOutputs{};
  std::vector<std::uint16_t> firsts, offsets;
  std::vector<FftUnitGroup> groups;
  FftPassTables view{};
};

// The units of pass `pass` with outputs wanted, grouped by their turns and
// outputs (the points into `firsts` and `offsets` are set once both are full).
void groupUnits(PassTables& p, int pass) {
  const int quarter = kFftFirstQuarter >> (2 * pass);
  const std::uint8_t* wanted = &p.carrierOutputs[kFftUnitsPerPass * pass];
  for (int turns = 0; turns < 3; ++turns) {
    for (unsigned bits = 1; bits <= kFftAllOutputs; ++bits) {
      FftUnitGroup g{turns, bits, 0, nullptr, nullptr};
      int at = 0;
      // at counts units in the same order markWanted does, so wanted[at] is this unit's output
      // mask.
      for (int block = 0; block < kFftSize; block += 4 * quarter) {
        for (int a = 0; a < quarter; ++a, ++at) {
          // Kind 0 is the unit at offset 0, kind 1 the unit at half the quarter, and kind 2 all
          // others. A group holds units of one kind with one output mask.
          const int kind = a == 0 ? 0 : (2 * a == quarter ? 1 : 2);
          if (kind != turns || wanted[at] != bits) continue;
          p.firsts.push_back(static_cast<std::uint16_t>(block + a));
          p.offsets.push_back(static_cast<std::uint16_t>(a));
          ++g.count;
        }
      }
      if (g.count) p.groups.push_back(g);
    }
  }
}

// The outputs of every unit that the points in `needed` depend on, found from
// the last pass back: a unit with any output wanted needs all four inputs.
void markWanted(std::vector<bool> needed, std::uint8_t* wanted) {
  // Walks the passes from last to first. A unit's four outputs lie a quarter apart from block + a,
  // and its mask records which of them are needed. If any is needed, all four inputs become needed
  // for the pass before.
  for (int pass = kFftPasses - 1; pass >= 0; --pass) {
    const int quarter = kFftFirstQuarter >> (2 * pass);
    std::vector<bool> inputs(kFftSize, false);
    int at = 0;
    for (int block = 0; block < kFftSize; block += 4 * quarter) {
      for (int a = 0; a < quarter; ++a, ++at) {
        std::uint8_t bits = 0;
        for (int j = 0; j < 4; ++j) {
          if (needed[block + a + j * quarter]) bits |= static_cast<std::uint8_t>(1 << j);
        }
        wanted[kFftUnitsPerPass * pass + at] = bits;
        for (int j = 0; j < 4; ++j) inputs[block + a + j * quarter] = bits != 0;
      }
    }
    needed = inputs;
  }
}

PassTables buildPassTables() {
  const FftTables& t = fftTables();
  PassTables p;
  int at = 0;
  for (int pass = 0; pass < kFftPasses; ++pass) {
    p.view.passStart[pass] = at;
    const int quarter = kFftFirstQuarter >> (2 * pass);
    const int groups = kFftHalf / (2 * quarter);  // butterfly groups of the pass's first stage
    for (int a = 0; a < quarter; ++a, ++at) {
      // Unit a joins two radix-2 stages: the first with `groups` groups at offsets a and a +
      // quarter, the second with twice as many groups at a. For example, quarter 64 gives groups 1
      // and angles a, a + 64, 2a in table steps.
      const int r[3] = {groups * a, groups * (a + quarter), 2 * groups * a};
      for (int i = 0; i < 3; ++i) {
        p.twiddles[kFftTwiddlesPerUnit * at + 2 * i] = t.cosine[r[i]];
        p.twiddles[kFftTwiddlesPerUnit * at + 2 * i + 1] = t.sine[r[i]];
      }
    }
  }
  std::vector<bool> carriers(kFftSize, false);
  // Carrier bins are wanted at their bit-reversed output positions.
  for (int k = kRedFirstCarrier; k <= kBlueLastCarrier; ++k) carriers[t.bitReverse[k]] = true;
  for (int k = kLumaFirstCarrier; k <= kLumaLastCarrier; ++k) carriers[t.bitReverse[k]] = true;
  markWanted(carriers, p.carrierOutputs.data());
  p.view.firstPrunedPass = kFftPasses;
  // Counts back from the end while the pass before has a unit that does not want all four outputs.
  // It stops just after the last pass whose units all want everything, or at 0 if there is none.
  while (p.view.firstPrunedPass > 0) {
    const std::uint8_t* wanted = &p.carrierOutputs[kFftUnitsPerPass * (p.view.firstPrunedPass - 1)];
    if (std::count(wanted, wanted + kFftUnitsPerPass, kFftAllOutputs) == kFftUnitsPerPass) break;
    --p.view.firstPrunedPass;
  }
  std::vector<int> groupStart(kFftPasses + 1, 0);
  for (int pass = 0; pass < kFftPasses; ++pass) {
    groupStart[pass] = static_cast<int>(p.groups.size());
    // Only passes from firstPrunedPass on get carrier groups; the others keep a count of 0.
    if (pass >= p.view.firstPrunedPass) groupUnits(p, pass);
  }
  groupStart[kFftPasses] = static_cast<int>(p.groups.size());
  int unit = 0;
  // The pointers are set only now, because push_back may have moved the storage of firsts and
  // offsets.
  for (FftUnitGroup& g : p.groups) {
    g.firsts = p.firsts.data() + unit;
    g.offsets = p.offsets.data() + unit;
    unit += g.count;
  }
  for (int pass = 0; pass < kFftPasses; ++pass) {
    p.view.carrierGroups[pass] = p.groups.data() + groupStart[pass];
    p.view.carrierGroupCount[pass] = groupStart[pass + 1] - groupStart[pass];
  }
  // wideTwiddles[i] copies twiddles[i / copies], so the first `copies` entries all hold
  // twiddles[0].
  for (std::size_t i = 0; i < p.wideTwiddles.size(); ++i) p.wideTwiddles[i] = p.twiddles[i / kFftWideTwiddleCopies];
  p.view.twiddles = p.twiddles.data();
  p.view.wideTwiddles = p.wideTwiddles.data();
  return p;
}

const FftPassTables& passTables() {
  static const PassTables tables = buildPassTables();
  return tables.view;
}

using Kernel = void (*)(float*, float*, const FftPassTables&, bool);

Kernel pickKernel() {
#if KAL_X86_KERNELS
  // AVX2 is used only when the x86 kernels are built and the CPU reports support for it.
  if (vector_dispatch::useAvx2()) return fft256PassesAvx2;
#endif
  return fft256PassesPlain;
}

void runPasses(float* real, float* imag, bool carriersOnly) {
  // The kernel is picked once, on the first call.
  static const Kernel kernel = pickKernel();
  kernel(real, imag, passTables(), carriersOnly);
}

}  // namespace

void fft256Batch(float* real, float* imag) { runPasses(real, imag, false); }

// The same batch transform with carriersOnly set; the demodulator reads only carrier bins from it.
void fft256BatchCarriers(float* real, float* imag) { runPasses(real, imag, true); }

}  // namespace kal
