/*
 * Scores recorded movie frames against the luma the transmitter should have produced. sentLuma
 * turns each sent picture into expected discriminator values, measuredLuma turns a frame byte back
 * into the same scale, and recordable caps the expected value at what a byte can hold. matchFrame
 * tries every sub-line, line offset and consecutive picture pair, keeping the alignment with the
 * highest Pearson correlation, and then measures how well that alignment and the other pairs fit
 * on a chosen set of slots. changingSlots and sentCorrelation choose and check those slots from
 * the sent values alone.
 */
#include "tests/e2e/frame_match.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kal::e2e {
namespace {

// Running sums for a correlation coefficient.
struct Correlator {
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  void add(double x, double y) {
    n += 1;
    sx += x;
    sy += y;
    sxx += x * x;
    syy += y * y;
    sxy += x * y;
  }
  // Pearson correlation from the running sums; 0 when there are fewer than two pairs or either
  // side is constant.
  double value() const {
    const double vx = n * sxx - sx * sx, vy = n * syy - sy * sy;
    if (n < 2 || vx <= 0 || vy <= 0) return 0.0;
    return (n * sxy - sx * sy) / std::sqrt(vx * vy);
  }
};

// What the recorder can hold of a sent value: the colour balance term is added
// before a value becomes a byte, so the brightest values of the upper slots
// reach the byte 255 and are cut there.
double recordable(double sent, int slot, int colourBalance) {
  // With colour balance 0 the cap is 127/128, the value the byte 255 gives in measuredLuma.
  return std::min(sent, 127.0 / 128.0 - colourBalance * slot / 5000.0);
}

struct Alignment {
  int subLine, offset, picture;
};

// Correlates the frame's measured luma with the sent values on `slots` (all
// luma slots when empty); counts the compared cells and the valid ones.
double correlate(const unsigned char* frame, const std::vector<SentLuma>& sent, int colourBalance, const Alignment& a,
                 const std::vector<int>& slots, double* validShare = nullptr) {
  Correlator c;
  int cells = 0;
  for (int line = 1; line <= kFrameLines; ++line) {
    const int along = line + a.offset;
    const int t = along % kLinesPerPicture;
    if (t == 0) continue;  // the rest line
    const SentLuma& picture = sent[a.picture + (along >= kLinesPerPicture ? 1 : 0)];
    auto add = [&](int slot) {
      ++cells;
      // Bytes of silence are counted as cells but not added, so validShare is the measured share
      // of the compared cells.
      const double m = measuredLuma(frame, line, slot, a.subLine, colourBalance);
      if (!std::isnan(m)) c.add(m, recordable(picture.value[t][slot - kLumaFirstSlot], slot, colourBalance));
    };
    if (slots.empty()) {
      for (int slot = kLumaFirstSlot; slot <= kLumaLastSlot; ++slot) add(slot);
    } else {
      for (int slot : slots) add(slot);
    }
  }
  if (validShare) *validShare = cells ? c.n / cells : 0.0;
  return c.value();
}

}  // namespace

SentLuma sentLuma(const std::vector<std::uint8_t>& rgb) {
  SentLuma out;
  auto pixel = [&](int x, int y, int channel) { return float(rgb[(y * kSourceWidth + x) * 3 + channel]); };
  // Column pair 1 is the rightmost pair; higher slots read rows further up the picture.
  for (int t = 1; t < kLinesPerPicture; ++t) {
    const int x = kSourceWidth - 2 * t;  // column pair t: columns x, x + 1
    for (int slot = kLumaFirstSlot; slot <= kLumaLastSlot; ++slot) {
      const int rowPair = slot + 10;  // carrier slot + 48 - 38
      const int y = kSourceHeight - 2 * rowPair;
      float sum[3];
      for (int ch = 0; ch < 3; ++ch)
        sum[ch] = (pixel(x, y, ch) + pixel(x + 1, y, ch) + pixel(x, y + 1, ch) + pixel(x + 1, y + 1, ch)) / 128.0f;
      const float luma = 0.3f * sum[0] + 0.6f * sum[1] + 0.1f * sum[2];
      out.value[t][slot - kLumaFirstSlot] = std::sin(2.0 * std::numbers::pi * luma / 30.0);
    }
  }
  return out;
}

std::vector<int> changingSlots(const std::vector<SentLuma>& sent, double threshold) {
  std::vector<int> slots;
  for (int slot = kLumaFirstSlot; slot <= kLumaLastSlot; ++slot) {
    bool changes = false;
    for (const SentLuma& picture : sent)
      for (int t = 1; t < kLinesPerPicture && !changes; ++t)
        changes = std::abs(picture.value[t][slot - kLumaFirstSlot] - sent.front().value[t][slot - kLumaFirstSlot]) >
                  threshold;
    if (changes) slots.push_back(slot);
  }
  return slots;
}

double sentCorrelation(const SentLuma& a, const SentLuma& b, const std::vector<int>& except) {
  Correlator c;
  for (int slot = kLumaFirstSlot; slot <= kLumaLastSlot; ++slot) {
    if (std::find(except.begin(), except.end(), slot) != except.end()) continue;
    for (int t = 1; t < kLinesPerPicture; ++t)
      c.add(a.value[t][slot - kLumaFirstSlot], b.value[t][slot - kLumaFirstSlot]);
  }
  return c.value();
}

double measuredLuma(const unsigned char* frame, int line, int slot, int subLine, int colourBalance) {
  const unsigned char byte = frame[frameOffset(line, slot, subLine)];
  if (byte == 0) return std::numeric_limits<double>::quiet_NaN();
  // The byte 128 measures 0 before the balance term, the same term recordable takes off its cap.
  return (byte - 128.0) / 128.0 - colourBalance * slot / 5000.0;
}

FrameMatch matchFrame(const unsigned char* frame, const std::vector<SentLuma>& sent, int colourBalance,
                      const std::vector<int>& slots) {
  FrameMatch best;
  // Below any correlation, so the first alignment tried is always taken when there is at least one
  // pair.
  best.correlation = -2.0;
  const int pairs = static_cast<int>(sent.size()) - 1;
  for (int subLine = 1; subLine <= kSubLines; ++subLine)
    for (int offset = 0; offset < kLinesPerPicture; ++offset)
      for (int picture = 0; picture < pairs; ++picture) {
        const Alignment a{subLine, offset, picture};
        double share = 0.0;
        const double r = correlate(frame, sent, colourBalance, a, {}, &share);
        // Strict comparison keeps the earliest of equal alignments.
        if (r > best.correlation) {
          best.subLine = subLine;
          best.offset = offset;
          best.picture = picture;
          best.correlation = r;
          best.validShare = share;
        }
      }
  // Fewer than two sent pictures leave no pair, and picture stays -1.
  if (best.picture < 0 || slots.empty()) return best;
  best.slotCorrelation = correlate(frame, sent, colourBalance, {best.subLine, best.offset, best.picture}, slots);
  // Other pairs are tried at the best sub-line and offset only; with a single pair the value stays
  // -1.
  best.slotCorrelationNext = -1.0;
  for (int picture = 0; picture < pairs; ++picture)
    if (picture != best.picture)
      best.slotCorrelationNext = std::max(
          best.slotCorrelationNext, correlate(frame, sent, colourBalance, {best.subLine, best.offset, picture}, slots));
  return best;
}

}  // namespace kal::e2e
