/*
 * Checks the strict number readers against one table of texts, each tried both as a whole number
 * and as a real number within -24 to 24. It also checks the wording of the refusal messages,
 * including how range bounds are printed.
 */
#include "platform/options/strict_number.h"

#include <gtest/gtest.h>

#include <limits>

namespace kal {
namespace {

// Each row gives both readers' expected result. "2e1" is the real 20 but no whole number, and 25
// or 1e300 is refused like a malformed text.
TEST(StrictNumber, OnlyPlainDecimalNumbersInRangeAreTaken) {
  const struct {
    const char* text;
    std::optional<long> whole;   // in -24..24
    std::optional<double> real;  // in -24..24
  } cases[] = {
      {"3", 3, 3.0},
      {"-24", -24, -24.0},
      {"0", 0, 0.0},
      {"-3.5", std::nullopt, -3.5},
      {".5", std::nullopt, 0.5},
      {"2e1", std::nullopt, 20.0},
      {"0x10", std::nullopt, std::nullopt},
      {" 3", std::nullopt, std::nullopt},
      {"3 ", std::nullopt, std::nullopt},
      {"+3", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"25", std::nullopt, std::nullopt},
      {"1e300", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"-inf", std::nullopt, std::nullopt},
      {"3k", std::nullopt, std::nullopt},
      {"1e", std::nullopt, std::nullopt},
      {"99999999999999999999", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // One loop covers every row, so this names the failing text.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseWholeNumber(c.text, -24, 24), c.whole);
    EXPECT_EQ(parseRealNumber(c.text, -24.0, 24.0), c.real);
  }
}

TEST(StrictNumber, RangesAreShownAsWritten) {
  EXPECT_EQ(realNumberExpected("x", -24.0, 24.0), "expects a number from -24 to 24, not 'x'");
  // Bounds print without trailing zeros or an exponent, for example 2147483.0 as 2147483.
  EXPECT_EQ(realNumberExpected("9", 0.001, 2147483.0), "expects a number from 0.001 to 2147483, not '9'");
  EXPECT_EQ(wholeNumberExpected("0x10", 1, 10000), "expects a whole number from 1 to 10000, not '0x10'");
}

}  // namespace
}  // namespace kal
