// The one UTF-8 decoder: normalised text and code points follow the same replacement rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/utf8.h"

namespace quilldeck {
namespace {

constexpr uint32_t kR = 0xFFFD;

TEST(Utf8, EachMaximalIllFormedPartIsOneReplacement) {
  const struct {
    std::string in;
    std::string normalized;
    std::vector<uint32_t> code_points;
  } cases[] = {
      {"plain ASCII", "plain ASCII", {'p', 'l', 'a', 'i', 'n', ' ', 'A', 'S', 'C', 'I', 'I'}},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       {'c', 'a', 'f', 0xE9, ' ', 0x20AC, ' ', 0x1F600}},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"\xE9", "\xEF\xBF\xBD", {kR}},
      {"caf\xE9!", "caf\xEF\xBF\xBD!", {'c', 'a', 'f', kR, '!'}},
      // A cut-off sequence is one replacement; the byte that broke it starts afresh.
      {"\xE2\x82"
       "A",
       "\xEF\xBF\xBD"
       "A",
       {kR, 'A'}},
      {"\xF0\x9F\x98", "\xEF\xBF\xBD", {kR}},
      {"\xC3", "\xEF\xBF\xBD", {kR}},
      // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", {kR, kR}},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", {kR, kR, kR}},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", {kR, kR, kR, kR}},
      {"\xF8\x88\x80\x80\x80",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       {kR, kR, kR, kR, kR}},
      {std::string("a\0b", 3), std::string("a\0b", 3), {'a', 0, 'b'}},
      // A stray continuation after a whole sequence, and a cut-off one before a whole one.
      {"\xE2\x82\x82\x82", "\xE2\x82\x82\xEF\xBF\xBD", {0x2082, kR}},
      {"\xF0\x9F\xE2\x82\xAC", "\xEF\xBF\xBD\xE2\x82\xAC", {kR, 0x20AC}},
  };
  std::vector<uint32_t> decoded;
  std::vector<uint32_t> decoded_normalized;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    const std::string once = NormalizeUtf8(c.in);
    EXPECT_EQ(once, c.normalized);
    EXPECT_EQ(IsValidUtf8(c.in), once == c.in);
    EXPECT_TRUE(IsValidUtf8(once));
    EXPECT_EQ(NormalizeUtf8(once), once);
    // The text engine draws what the reader kept: decoding before or after normalising is the same.
    DecodeUtf8(c.in, decoded);
    EXPECT_EQ(decoded, c.code_points);
    DecodeUtf8(once, decoded_normalized);
    EXPECT_EQ(decoded_normalized, decoded);
    // The line breaker looks at the character before a break: read backward, the parts are the same.
    std::vector<uint32_t> backward;
    for (size_t at = c.in.size(); at > 0;) backward.insert(backward.begin(), PreviousCodePoint(c.in, at));
    EXPECT_EQ(backward, c.code_points);
  }
}

}  // namespace
}  // namespace quilldeck
