#include "job/decimal_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "job/errors.h"

namespace quilldeck {
namespace {

// Whole milliseconds take a short way; every other form goes through the general reader. Both must
// read a text exactly as the general reader alone would.
TEST(TryParseDouble, ReadsWholeNumbersAndDecimalsAlikeAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } const cases[] = {
      {"0", 0.0},
      {"1165", 1165.0},
      {"  2145600000 ", 2145600000.0},
      {"000042", 42.0},
      {"999999999999999", 999999999999999.0},      // 15 digits: still exact
      {"12345678901234567", 12345678901234568.0},  // past 2^53 the general reader rounds
      {"-250", -250.0},
      {"+7", 7.0},
      {"25.000", 25.0},
      {"23.976", 23.976},
      {"1e3", 1000.0},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"--5", std::nullopt},
      {"12a", std::nullopt},
      {"1 2", std::nullopt},
      {"1,5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> value = TryParseDouble(c.text);
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) EXPECT_EQ(*value, *c.value);
  }
  EXPECT_TRUE(std::signbit(*TryParseDouble("-0")));
  EXPECT_THROW(ParseDouble("abc"), InputError);
}

}  // namespace
}  // namespace quilldeck
