#include "transmitter/signal/modulator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "transmitter/signal/carrier_run.h"
#include "transmitter/signal/turns_memory.h"

namespace kal {

namespace {

constexpr int kRowPairs = kSourceHeight / 2;  // 64
constexpr int kColumnPairs = 48;
constexpr int kLineCount = kLinesPerPicture + 1;  // lines 0..48; 0 and 48 are half lines

// Per carrier (in synthesis order: luma 58..93, red 10..18, blue 19..22) and
// per line 0..48, the single-precision F = 30k + v.
using FrequencyTable = std::array<std::array<float, kLineCount>, kCarrierCount>;

// Split, block sums and colour matrix, then the carriers' F for every line.
FrequencyTable carrierFrequencies(std::span<const std::uint8_t, kCaptureBitmapBytes> bitmap) {
  // Pixel values by plane q (blue, green, red) at [r][c], c = 95 - x,
  // r = 127 - y: the memory rows run bottom-up and each row from the left,
  // so c counts down along a row. Read where they lie in the bitmap.
  const auto pixel = [&bitmap](int q, int r, int c) {
    return int{bitmap[r * kCaptureRowBytes + 3 * (kSourceWidth - 1 - c) + q]};
  };
  // Block sums /128 and the colour matrix; row pair i = 1..64, column pair
  // j = 1..47 (column pair 0 and 48 stay 0: the rest frequencies of lines 0, 48).
  std::array<std::array<float, kLineCount>, kRowPairs + 1> y{}, v{}, u{};
  for (int j = 1; j < kColumnPairs; ++j) {
    for (int i = 1; i <= kRowPairs; ++i) {
      const int c = 2 * j - 2, r = 2 * i - 2;
      float bar[3];
      for (int q = 0; q < 3; ++q) {
        const int sum = pixel(q, r + 1, c) + pixel(q, r, c) + pixel(q, r, c + 1) + pixel(q, r + 1, c + 1);
        bar[q] = static_cast<float>(sum / kBlockSumDivisor);
      }
      const double B = bar[0], G = bar[1], R = bar[2];
      y[i][j] = static_cast<float>(double(kLumaFromRed) * R + double(kLumaFromGreen) * G + double(kLumaFromBlue) * B);
      v[i][j] = static_cast<float>(double(kRedDiffFromRed) * R - double(kRedDiffFromGreen) * G -
                                   double(kRedDiffFromBlue) * B);
      u[i][j] = static_cast<float>(-double(kBlueDiffFromRed) * R - double(kBlueDiffFromGreen) * G +
                                   double(kBlueDiffFromBlue) * B);
    }
  }

  FrequencyTable table{};
  int slot = 0;
  for (int k = kLumaFirstCarrier; k <= kLumaLastCarrier; ++k, ++slot) {
    const double rest = kUnitsPerCarrier * k;
    for (int t = 0; t < kLineCount; ++t) table[slot][t] = static_cast<float>(rest + y[lumaRowPair(k)][t]);
  }
  for (int k = kRedFirstCarrier; k <= kRedLastCarrier; ++k, ++slot) {
    const int C = redFirstRowPair(k);
    const double rest = kUnitsPerCarrier * k;
    for (int t = 0; t < kLineCount; ++t) {
      const double mean = (double(v[C + 1][t]) + v[C][t] + v[C + 2][t] + v[C + 3][t]) / kRedRowPairs;
      table[slot][t] = static_cast<float>(rest + mean);
    }
  }
  for (int k = kBlueFirstCarrier; k <= kBlueLastCarrier; ++k, ++slot) {
    const int C = blueFirstRowPair(k);
    const double rest = kUnitsPerCarrier * k;
    for (int t = 0; t < kLineCount; ++t) {
      // Two roundings to single precision, the first after five of the nine rows.
      const double first = (double(u[C + 1][t]) + u[C][t] + u[C + 2][t] + u[C + 3][t] + u[C + 4][t]) / kBlueRowPairs;
      const float F1 = static_cast<float>(rest + first);
      const double second = (double(u[C + 6][t]) + u[C + 5][t] + u[C + 7][t] + u[C + 8][t]) / kBlueRowPairs;
      table[slot][t] = static_cast<float>(double(F1) + second);
    }
  }
  return table;
}

// Sample pairs of line t: pair m belongs to the line nearest (2m + 1) / 1280,
// so lines 0 and 48 are half lines.
constexpr int kPairsPerLine = kTxSamplesPerLine / 2;  // 640
constexpr int firstPairOfLine(int t) { return t == 0 ? 0 : kPairsPerLine * t - kPairsPerLine / 2; }
constexpr int pairsInLine(int t) { return (t == 0 || t == kLinesPerPicture) ? kPairsPerLine / 2 : kPairsPerLine; }

}  // namespace

namespace {

// Running sums per sample pair (both samples of a pair get the same value),
// whole numbers below 2^16 in size: exact in single precision.
std::vector<float> carrierSums(std::span<const std::uint8_t, kCaptureBitmapBytes> bitmap) {
  const FrequencyTable frequencies = carrierFrequencies(bitmap);
  std::vector<float> sums(kTxSamplePairsPerPicture, 0.0f);
  std::vector<double> scratch(2 * kPairsPerLine + 1);
  const auto memory = std::make_unique<phase_turns::TurnsMemory>();
  float phi = 0.0f;  // chained through all 49 carriers
  for (const auto& carrier : frequencies) {
    for (int t = 0; t < kLineCount; ++t) {
      phi = synthesiseRunWhole(phi, carrier[t], pairsInLine(t), sums.data() + firstPairOfLine(t), scratch.data(),
                               memory.get());
    }
  }
  return sums;
}

}  // namespace

void modulate(std::span<const std::uint8_t, kCaptureBitmapBytes> captureBitmap,
              std::span<std::int16_t, kTxSamplesPerPicture> output) {
  const std::vector<float> sums = carrierSums(captureBitmap);
  for (int m = 0; m < kTxSamplePairsPerPicture; ++m) {
    const auto s = static_cast<std::int16_t>(std::clamp(static_cast<std::int32_t>(sums[m]), -32768, 32767));
    output[2 * m] = s;
    output[2 * m + 1] = s;
  }
}

void modulateUnlimited(std::span<const std::uint8_t, kCaptureBitmapBytes> captureBitmap,
                       std::span<std::int32_t, kTxSamplesPerPicture> output) {
  const std::vector<float> sums = carrierSums(captureBitmap);
  for (int m = 0; m < kTxSamplePairsPerPicture; ++m)
    output[2 * m] = output[2 * m + 1] = static_cast<std::int32_t>(sums[m]);
}

}  // namespace kal
