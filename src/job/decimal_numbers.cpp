/*
 * Parses numbers strictly and independently of the locale, and writes whole numbers back as text.
 * The Try functions return nullopt on failure; the throwing ones wrap the same parsing and quote
 * the full input in their InputError.
 */
#include "job/decimal_numbers.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <string>

#include "job/errors.h"
#include "job/text_helpers.h"

namespace quilldeck {
namespace {

template <typename Int>
std::optional<Int> TryParseInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  // Accumulate as a negative number so that the most negative value parses too.
  Int value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (!IsDigit(c)) return std::nullopt;
    const Int digit = c - '0';
    // Tests for overflow before it can happen, as signed overflow is undefined. For 32 bits at
    // -214748364, digit 8 gives the limit -214748364 and passes, while digit 9 gives -214748363
    // and is refused.
    if (value < (std::numeric_limits<Int>::min() + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // The lowest value has no positive counterpart: "-2147483648" parses as 32 bits, "2147483648"
    // does not.
    if (value == std::numeric_limits<Int>::min()) return std::nullopt;
    value = -value;
  }
  return value;
}

}  // namespace

std::optional<int32_t> TryParseInt32(std::string_view text) {
  return TryParseInt<int32_t>(text);
}

int32_t ParseInt32(std::string_view text) {
  if (auto v = TryParseInt<int32_t>(text)) return *v;
  throw InputError(InvalidIntegerMessage(std::string(text)));
}

int64_t ParseInt64(std::string_view text) {
  if (auto v = TryParseInt<int64_t>(text)) return *v;
  throw InputError(InvalidIntegerMessage(std::string(text)));
}

std::optional<double> TryParseDouble(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  std::string_view body = text.substr(begin, end - begin);
  bool negative = false;
  // from_chars accepts no leading "+", so the sign is taken off by hand. The check that follows
  // stops a second sign, or "+-5" would pass.
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body.empty() || body[0] == '+' || body[0] == '-') return std::nullopt;
  double value = 0;
  const auto [ptr, ec] =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  // The whole body must be consumed, so "25fps" fails, and so does an out-of-range "1e999".
  if (ec != std::errc() || ptr != body.data() + body.size()) return std::nullopt;
  return negative ? -value : value;
}

double ParseDouble(std::string_view text) {
  if (auto v = TryParseDouble(text)) return *v;
  throw InputError(InvalidFloatMessage(std::string(text)));
}

std::string IntToText(int64_t value) {
  return std::to_string(value);
}

std::string WholeNumberText(double value) {
  constexpr double kInt64Limit = 9223372036854775808.0;  // 2^63
  // Both bounds are exclusive because 2^63 itself does not fit. NaN fails both comparisons and so
  // also avoids the cast.
  if (value > -kInt64Limit && value < kInt64Limit) return IntToText(static_cast<int64_t>(value));
  // The longest finite double has 309 integer digits.
  std::array<char, 400> digits{};
  std::snprintf(digits.data(), digits.size(), "%.0f", value);
  return digits.data();
}

}  // namespace quilldeck
