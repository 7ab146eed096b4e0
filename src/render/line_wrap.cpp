#include "render/line_wrap.h"

#include <algorithm>
#include <limits>
#include <memory>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include "job/text_helpers.h"
#include "job/utf8.h"

namespace quilldeck {

namespace {

// See BalancedRowStarts.
constexpr int kBottomHeavyShare = 8;

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// Characters of scripts that put no spaces between words: a break between two characters is allowed
// where one of them is of this kind and ICU's line breaker agrees.
bool BreaksBetweenCharacters(uint32_t c) {
  switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK)) {
    case U_LB_IDEOGRAPHIC:
    case U_LB_CONDITIONAL_JAPANESE_STARTER:
    case U_LB_COMPLEX_CONTEXT:  // Thai, Lao, Khmer, Myanmar: ICU finds the words by dictionary
      return true;
    default:
      return false;
  }
}

}  // namespace

struct LineBreaker::Iterator {
  UBreakIterator* Breaker = nullptr;
};

LineBreaker::LineBreaker() = default;

LineBreaker::~LineBreaker() {
  if (iterator_ && iterator_->Breaker != nullptr) ubrk_close(iterator_->Breaker);
}

namespace {

// Offsets (after 0) where a row may break between characters without a blank.
std::vector<size_t> BreaksWithoutBlank(std::string_view text, LineBreaker& line_breaker) {
  std::vector<size_t> breaks;
  UBreakIterator* breaker = line_breaker.Open();
  if (breaker == nullptr) return breaks;
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status)) return breaks;
  ubrk_setUText(breaker, utext, &status);
  if (U_SUCCESS(status)) {
    for (int32_t at = ubrk_next(breaker); at != UBRK_DONE && at < static_cast<int32_t>(text.size());
         at = ubrk_next(breaker)) {
      const auto pos = static_cast<size_t>(at);
      if (IsBlank(text[pos - 1])) continue;  // a break after blanks is a break at a space anyway
      size_t i = pos;
      const uint32_t before = PreviousCodePoint(text, i);
      i = pos;
      const uint32_t after = NextCodePoint(text, i);
      if (BreaksBetweenCharacters(before) || BreaksBetweenCharacters(after)) breaks.push_back(pos);
    }
  }
  // The iterator works on its own shallow copy of the UText; it is given new text before its next use.
  utext_close(utext);
  return breaks;
}

// Whether the text holds a character of three or more UTF-8 bytes (U+0800 on): Latin, Greek, Cyrillic,
// Hebrew and Arabic rows break at spaces only, without asking ICU.
bool MayBreakWithoutBlank(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xE0; });
}

// Fewest rows for these widths when no row may pass `cap`, filling from the first word (top down) or
// from the last (bottom up). Both give the fewest rows; bottom up leaves the short rows on top. Row
// starts go to `starts` when it is given.
int FillRows(std::span<const int> words, std::span<const int> gaps, int cap, bool bottom_up,
             std::vector<size_t>* starts) {
  const size_t n = words.size();
  int rows = 1;
  long width = 0;
  if (!bottom_up) {
    if (starts) starts->push_back(0);
    width = words[0];
    for (size_t i = 1; i < n; ++i) {
      if (width + gaps[i - 1] + words[i] <= cap) {
        width += gaps[i - 1] + words[i];
      } else {
        ++rows;
        width = words[i];
        if (starts) starts->push_back(i);
      }
    }
    return rows;
  }
  width = words[n - 1];
  for (size_t i = n - 1; i-- > 0;) {
    if (width + gaps[i] + words[i] <= cap) {
      width += gaps[i] + words[i];
    } else {
      ++rows;
      width = words[i];
      if (starts) starts->push_back(i + 1);
    }
  }
  if (starts) {
    starts->push_back(0);
    std::reverse(starts->begin(), starts->end());
  }
  return rows;
}

}  // namespace

UBreakIterator* LineBreaker::Open() {
  if (!iterator_) {
    iterator_ = std::make_unique<Iterator>();
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* breaker = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
    iterator_->Breaker = U_SUCCESS(status) ? breaker : nullptr;
  }
  return iterator_->Breaker;
}

std::vector<TWrapToken> WrapTokens(std::string_view text, LineBreaker& breaker) {
  std::vector<size_t> inner;
  if (MayBreakWithoutBlank(text)) inner = BreaksWithoutBlank(text, breaker);
  std::vector<TWrapToken> tokens;
  size_t next_inner = 0;
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  while (at < text.size()) {
    TWrapToken token;
    token.Begin = at;
    while (next_inner < inner.size() && inner[next_inner] <= at) ++next_inner;
    const size_t limit = next_inner < inner.size() ? inner[next_inner] : text.size();
    while (at < limit && !IsBlank(text[at])) ++at;
    token.End = at;
    while (at < text.size() && IsBlank(text[at])) ++at;
    token.GapEnd = at;
    tokens.push_back(token);
  }
  return tokens;
}

std::vector<size_t> NoBreakSpaces(std::string_view text) {
  std::vector<size_t> found;
  for (size_t at = text.find(kNoBreakSpace); at != std::string_view::npos;
       at = text.find(kNoBreakSpace, at + 1))
    found.push_back(at);
  return found;
}

std::vector<size_t> GraphemeBoundaries(std::string_view text) {
  std::vector<size_t> bounds;
  // Opened for the call: only a word wider than the frame is broken inside, which is rare.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaker(
      ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status), &ubrk_close);
  UText* utext = U_SUCCESS(status) && breaker
                     ? utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status)
                     : nullptr;
  if (utext != nullptr && U_SUCCESS(status)) {
    ubrk_setUText(breaker.get(), utext, &status);
    if (U_SUCCESS(status)) {
      for (int32_t at = ubrk_next(breaker.get()); at != UBRK_DONE && at < static_cast<int32_t>(text.size());
           at = ubrk_next(breaker.get()))
        bounds.push_back(static_cast<size_t>(at));
    }
    utext_close(utext);
    return bounds;
  }
  if (utext != nullptr) utext_close(utext);
  // Without a breaker: between code points, which splits no UTF-8 sequence.
  for (size_t at = 0; at < text.size();) {
    NextCodePoint(text, at);
    if (at < text.size()) bounds.push_back(at);
  }
  return bounds;
}

std::vector<size_t> BalancedRowStarts(std::span<const int> words, std::span<const int> gaps, int limit) {
  if (words.empty()) return {};
  const int widest = *std::max_element(words.begin(), words.end());
  if (widest > limit) return {};
  const int rows = FillRows(words, gaps, limit, false, nullptr);
  // The narrowest cap that still gives that many rows: the widest row as narrow as the words allow.
  int low = widest, high = limit;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (FillRows(words, gaps, mid, false, nullptr) <= rows) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  // Filled from the bottom up with that cap, the upper rows take what is left. Where that leaves an upper
  // row longer than the one below it, a slightly higher cap (up to an eighth more) may give a split with
  // every row at most as long as the one below: it reads better than an upper row overhanging the lower.
  // No cap from `low` to `limit` gives another number of rows.
  // Also gives the next cap at which the bottom-up fill changes: the narrowest a row below the top
  // would become by taking the last word of the row above it.
  auto row_widths_grow_downward = [&](const std::vector<size_t>& starts, long& next_cap) {
    bool growing = true;
    long above = 0;
    next_cap = std::numeric_limits<long>::max();
    for (size_t r = 0; r < starts.size(); ++r) {
      const size_t end = r + 1 < starts.size() ? starts[r + 1] : words.size();
      long width = 0;
      for (size_t i = starts[r]; i < end; ++i) width += words[i] + (i + 1 < end ? gaps[i] : 0);
      if (r > 0) next_cap = std::min(next_cap, width + gaps[starts[r] - 1] + words[starts[r] - 1]);
      growing = growing && width >= above;
      above = width;
    }
    return growing;
  };
  std::vector<size_t> starts;
  FillRows(words, gaps, low, true, &starts);
  long cap = 0;
  if (row_widths_grow_downward(starts, cap)) return starts;
  const long highest = std::min(limit, low + low / kBottomHeavyShare);
  std::vector<size_t> wider;
  while (cap <= highest) {
    wider.clear();
    FillRows(words, gaps, static_cast<int>(cap), true, &wider);
    if (row_widths_grow_downward(wider, cap)) return wider;
  }
  return starts;
}

}  // namespace quilldeck
