/*
 * Strict number parsing for options: text is first screened character by character, then read
 * whole by from_chars and checked against a closed range, with nullopt for anything else. The two
 * *Expected functions build the matching messages, and real bounds are printed in the shortest
 * form that reads back the same.
 */
#include "platform/options/strict_number.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace kal {

namespace {

// Only digits, one leading minus, and for real numbers '.', 'e' and an
// exponent's sign; from_chars alone would take "inf", "nan" and "1e5" for a
// whole number's prefix.
bool plainDigits(std::string_view text, bool real) {
  if (text.empty()) return false;
  std::size_t i = text.front() == '-' ? 1 : 0;
  // After an optional minus the first character must be a digit (or '.' for a real number), so "",
  // "-", "+5" and "e5" fail.
  if (i == text.size() || !(std::isdigit(static_cast<unsigned char>(text[i])) || (real && text[i] == '.'))) {
    return false;
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) continue;
    if (real && (c == '.' || c == 'e' || c == 'E')) continue;
    // A sign is taken only right after 'e' or 'E': "1e-3" passes, "1-3" fails.
    if (real && (c == '-' || c == '+') && (text[i - 1] == 'e' || text[i - 1] == 'E')) continue;
    return false;
  }
  return true;
}

}  // namespace

std::optional<long> parseWholeNumber(std::string_view text, long min, long max) {
  if (!plainDigits(text, false)) return std::nullopt;
  long v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end-pointer check rejects text that from_chars reads only part of; the range check applies
  // min and max inclusively.
  if (ec != std::errc() || ptr != text.data() + text.size() || v < min || v > max) return std::nullopt;
  return v;
}

std::optional<double> parseRealNumber(std::string_view text, double min, double max) {
  if (!plainDigits(text, true)) return std::nullopt;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // "1.2.3" passes the screen but from_chars stops at the second dot, so the end-pointer check
  // rejects it.
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v) || v < min || v > max) {
    return std::nullopt;
  }
  return v;
}

std::string numberText(double value) {
  char buffer[32];
  // to_chars without a precision gives the shortest text that reads back as the same value, so 0.5
  // prints as "0.5", not "0.500000".
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, ptr) : std::to_string(value);
}

std::string wholeNumberExpected(std::string_view text, long min, long max) {
  return "expects a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", not '" +
         std::string(text) + "'";
}

std::string realNumberExpected(std::string_view text, double min, double max) {
  return "expects a number from " + numberText(min) + " to " + numberText(max) + ", not '" + std::string(text) + "'";
}

}  // namespace kal
