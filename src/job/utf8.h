// The one UTF-8 decoder: the subtitle readers normalise their text with it, the text engine turns rows
// into code points with it. Both follow the same rule, so the text drawn is the text loaded: every
// maximal ill-formed part (a stray byte, a cut-off sequence, an overlong form, a surrogate, a value
// beyond U+10FFFF) stands for one U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quilldeck {

// True when `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// Decodes `text` and encodes it again: valid text comes out unchanged, and every maximal ill-formed
// part becomes U+FFFD (EF BF BD). Applying it twice gives the result of applying it once.
std::string NormalizeUtf8(std::string text);

// `utf8` as code points into `out` (cleared first), by the same rule.
void DecodeUtf8(std::string_view utf8, std::vector<uint32_t>& out);

// One code point at a time, by the same rule, without a buffer. NextCodePoint decodes the one that
// starts at `at` (< size) and moves `at` past it; PreviousCodePoint decodes the one that ends at `at`
// (> 0) and moves `at` to its start. Walking backward from the end gives DecodeUtf8's code points in
// reverse.
uint32_t NextCodePoint(std::string_view utf8, size_t& at);
uint32_t PreviousCodePoint(std::string_view utf8, size_t& at);

}  // namespace quilldeck
