// The caption crawl: which part of the caption text is shown on each picture,
// moving one character to the left per picture while the crawl is on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kal {

// The most characters shown at once.
inline constexpr int kCaptionWindowChars = 11;

// Zero is shown slashed, as a capital O with a stroke.
inline constexpr char32_t kSlashedZero = U'\u00D8';

class CaptionCrawl {
 public:
  bool on() const { return flag_ == 1; }
  // The "Crawl on/off" command; switching off and on again restarts at the
  // first character.
  void toggle() { flag_ = -flag_; }
  // 1-based position of the first character shown; 0 while the crawl is off.
  std::int64_t position() const { return position_; }

  // One step, once per picture, with the caption text just read. Returns the
  // window of text to draw, or nothing while the crawl is off.
  std::optional<std::u32string> step(std::u32string text);

 private:
  int flag_ = -1;  // 1 on, -1 off
  std::int64_t position_ = 0;
};

}  // namespace kal
