// Conversions between text and numbers. "." is the decimal separator whatever the locale, and the
// failures carry the texts the user sees ("\"x\" is an invalid integer").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quilldeck {

// A signed 32-bit decimal integer: leading blanks and one sign allowed, then digits only.
// Throws InputError("\"text\" is an invalid integer") otherwise or when out of range.
int32_t ParseInt32(std::string_view text);
std::optional<int32_t> TryParseInt32(std::string_view text);

// The same for 64 bits.
int64_t ParseInt64(std::string_view text);

// A decimal floating-point number with "." as the decimal point; surrounding blanks allowed.
// Throws InputError("\"text\" is an invalid float").
double ParseDouble(std::string_view text);
std::optional<double> TryParseDouble(std::string_view text);

// Canonical decimal text of an integer: no leading zeros, "-" only when negative.
std::string IntToText(int64_t value);

// The integral value of `value` (already whole) in canonical decimal text. Beyond the 64-bit range, where
// a cast would be undefined, the double's own digits are written ("inf", "nan" for those).
std::string WholeNumberText(double value);

}  // namespace quilldeck
