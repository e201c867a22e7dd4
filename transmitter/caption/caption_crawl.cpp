#include "transmitter/caption/caption_crawl.h"

#include <algorithm>

namespace kal {

namespace {

// The last n characters of t: all of t when n is negative or not less than
// its length, nothing when n is 0.
std::u32string last(const std::u32string& t, std::int64_t n) {
  const auto length = static_cast<std::int64_t>(t.size());
  if (n < 0 || n >= length) return t;
  return t.substr(static_cast<std::size_t>(length - n));
}

// The first n characters of t (all of t when n exceeds its length).
std::u32string first(const std::u32string& t, std::int64_t n) {
  if (n <= 0) return {};
  return t.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(n, std::ssize(t))));
}

}  // namespace

std::optional<std::u32string> CaptionCrawl::step(std::u32string text) {
  const auto length = static_cast<std::int64_t>(text.size());
  std::replace(text.begin(), text.end(), U'0', kSlashedZero);

  if (flag_ == -1) position_ = 0;
  if (position_ == length - 1) position_ = 0;
  if (flag_ == 1) ++position_;

  std::u32string window;
  if (position_ >= 1 && position_ <= length)
    window = text.substr(static_cast<std::size_t>(position_ - 1), kCaptionWindowChars);
  // Near the end the window wraps: the rest of the text, then its start.
  if (position_ > length - kCaptionWindowChars)
    window = first(last(text, length - position_) + first(text, 12 + position_ - length), kCaptionWindowChars);

  if (flag_ != 1) return std::nullopt;
  return window;
}

}  // namespace kal
