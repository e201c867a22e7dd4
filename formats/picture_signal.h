// Constants of the picture signal: the audio waveform that carries one 96 x 128
// picture in 1.28 s as 49 frequency-shifted carriers.
#pragma once

#include <cstddef>

namespace kal {

// Transmitter side: 48000 samples/s, one picture period of 48 lines.
inline constexpr int kTxSampleRate = 48000;
inline constexpr int kTxSamplesPerLine = 1280;
inline constexpr int kLinesPerPicture = 48;
inline constexpr int kTxSamplesPerPicture = kTxSamplesPerLine * kLinesPerPicture;  // 61440
inline constexpr int kTxSamplePairsPerPicture = kTxSamplesPerPicture / 2;          // 30720

// Receiver side: 9600 samples/s, one capture buffer holds one picture period.
inline constexpr int kRxSampleRate = 9600;
inline constexpr int kRxSamplesPerLine = 256;
inline constexpr int kCaptureSamples = kRxSamplesPerLine * kLinesPerPicture;  // 12288
inline constexpr int kHistoryLines = 2 * kLinesPerPicture;                    // 96
inline constexpr int kHistorySamples = 2 * kCaptureSamples;                   // 24576

// Carrier k rests at k * 37.5 Hz (48000 / 1280 = 9600 / 256).
inline constexpr double kCarrierSpacingHz = 37.5;
inline constexpr int kLumaFirstCarrier = 58;
inline constexpr int kLumaLastCarrier = 93;
inline constexpr int kRedFirstCarrier = 10;
inline constexpr int kRedLastCarrier = 18;
inline constexpr int kBlueFirstCarrier = 19;
inline constexpr int kBlueLastCarrier = 22;
inline constexpr int kCarrierCount = 49;

// A carrier's frequency in units of the shift per unit of its value, 1.25 Hz:
// carrier k rests at 30 k units (37.5 Hz / 1.25 Hz = 30) and holds 30 k + v.
inline constexpr int kUnitsPerCarrier = 30;

// The row pairs i = 1..64 (source rows 2i - 2 and 2i - 1, counted from the
// bottom) each carrier carries: luma carrier k row pair k - 38; red-difference
// carrier k the mean of the four from 4k - 22; blue-difference carrier k the
// mean of the nine from 9k - 153.
constexpr int lumaRowPair(int carrier) { return carrier - 38; }
constexpr int redFirstRowPair(int carrier) { return 4 * carrier - 22; }
inline constexpr int kRedRowPairs = 4;
constexpr int blueFirstRowPair(int carrier) { return 9 * carrier - 153; }
inline constexpr int kBlueRowPairs = 9;

// A block of two by two pixels gives the sum of its four bytes / 128 per
// colour, and the colour matrix turns those into luma and the two colour
// differences (single-precision factors; the difference terms are subtracted).
inline constexpr double kBlockSumDivisor = 128.0;
inline constexpr float kLumaFromRed = 0.3f;
inline constexpr float kLumaFromGreen = 0.6f;
inline constexpr float kLumaFromBlue = 0.1f;
inline constexpr float kRedDiffFromRed = 0.615f;
inline constexpr float kRedDiffFromGreen = 0.515f;
inline constexpr float kRedDiffFromBlue = 0.1f;
inline constexpr float kBlueDiffFromRed = 0.147f;
inline constexpr float kBlueDiffFromGreen = 0.289f;
inline constexpr float kBlueDiffFromBlue = 0.436f;

// Peak amplitude of every carrier, in sample units.
inline constexpr double kCarrierAmplitude = 1200.0;

// 2 pi as the single-precision value both ends use for their phase arithmetic.
inline constexpr float kTwoPiFloat = 6.2831855f;

// Source picture sent per period, and the capture bitmap that holds it:
// 24-bit, bottom-up rows of blue, green, red bytes.
inline constexpr int kSourceWidth = 96;
inline constexpr int kSourceHeight = 128;
inline constexpr int kCaptureRowBytes = kSourceWidth * 3;                     // 288
inline constexpr int kCaptureBitmapBytes = kCaptureRowBytes * kSourceHeight;  // 36864

// The transmitter's picture area, of which the middle 96 columns are sent.
inline constexpr int kPictureAreaWidth = 160;
inline constexpr int kPictureAreaHeight = 128;
inline constexpr int kGrabLeft = 32;

// Source rows that reach the signal: luma rows 18..89, colour rows 22..93.
inline constexpr int kFirstSentRow = 18;
inline constexpr int kLastSentRow = 93;

}  // namespace kal
