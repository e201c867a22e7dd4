// Numbers given as option values, read one strict way by every program: plain
// decimal digits with an optional leading minus, for real numbers a decimal
// point and an exponent too. Spaces, a plus sign, hexadecimal, "inf" and "nan"
// are refused, and so is anything after the number, so a typing slip is an
// error and never quietly another value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kal {

// The whole number `text` spells, if it spells one within [min, max].
std::optional<long> parseWholeNumber(std::string_view text, long min, long max);
// The finite real number `text` spells, if it spells one within [min, max].
std::optional<double> parseRealNumber(std::string_view text, double min, double max);

// A number as a range shows it: "24", "-24", "0.5", "2147483".
std::string numberText(double value);

// The reason given for a refused value: "expects a whole number from -200 to
// 200, not '0x10'" (or "a number" for real numbers).
std::string wholeNumberExpected(std::string_view text, long min, long max);
std::string realNumberExpected(std::string_view text, double min, double max);

}  // namespace kal
