// Matching recorded movie frames against the pictures the transmitter sent.
//
// A frame holds 48 lines in time order; line l shows column pair
// t = (l + offset) mod 48 of one sent picture (t = 0 is the rest line between
// two pictures), lines with l + offset < 48 the earlier picture, the others the
// next one. Neither the offset nor which sub-line sits best on the sent lines
// is known in advance, so both are searched, together with the pair of sent
// pictures the frame spans.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "formats/movie_frame.h"
#include "formats/picture_signal.h"

namespace kal::e2e {

inline constexpr int kLumaSlots = kLumaLastSlot - kLumaFirstSlot + 1;  // 36

// The luma discriminator values a sent picture should give: sin(2 pi Y / 30)
// for column pair t (1..47) and luma slot s, as value[t][s - kLumaFirstSlot].
struct SentLuma {
  std::array<std::array<double, kLumaSlots>, kLinesPerPicture> value{};
};

// `rgb` is the sent 96 x 128 picture, rows top first, 3 bytes (R, G, B) a pixel.
SentLuma sentLuma(const std::vector<std::uint8_t>& rgb);

// Luma slots on which the sent pictures differ from each other (the caption rows
// while the crawl runs).
std::vector<int> changingSlots(const std::vector<SentLuma>& sent, double threshold = 0.05);

// Correlation of two sent pictures' values on all luma slots but `except`.
double sentCorrelation(const SentLuma& a, const SentLuma& b, const std::vector<int>& except);

// The measured luma value of one frame byte with the colour balance term taken
// off; not a number for the byte 0 (silence).
double measuredLuma(const unsigned char* frame, int line, int slot, int subLine, int colourBalance);

struct FrameMatch {
  int subLine = 0;                 // 1..3
  int offset = 0;                  // 0..47
  int picture = -1;                // index of the earlier sent picture the frame spans
  double correlation = 0;          // over all luma slots, at the best match
  double validShare = 0;           // share of the compared bytes that hold a measurement
  double slotCorrelation = 0;      // over `slots` only, at the best match
  double slotCorrelationNext = 0;  // over `slots`, best with any other picture pair
  // Where the frame starts in the sent stream, in thirds of a line: a later
  // sub-line window fits the sent lines when the frame starts earlier.
  long long position() const {
    return (static_cast<long long>(picture) * kLinesPerPicture + offset) * 3 - (subLine - 1);
  }
};

// Best alignment of `frame` (7056 bytes) against consecutive pairs of `sent`
// (at least two pictures). `slots` are the luma slots of the second figure.
FrameMatch matchFrame(const unsigned char* frame, const std::vector<SentLuma>& sent, int colourBalance,
                      const std::vector<int>& slots);

}  // namespace kal::e2e
