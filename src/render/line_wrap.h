// Breaking a row that is too wide for the frame into balanced rows: where a row may break, and which
// breaks give rows as even as the words allow.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

struct UBreakIterator;

namespace quilldeck {

// ICU's line breaker, opened on first use and kept for the rows after it (it is costly to open).
class LineBreaker {
 public:
  LineBreaker();
  ~LineBreaker();
  LineBreaker(const LineBreaker&) = delete;
  LineBreaker& operator=(const LineBreaker&) = delete;

  // The breaker; null when ICU cannot open one (rows then break at blanks only).
  UBreakIterator* Open();

 private:
  struct Iterator;
  std::unique_ptr<Iterator> iterator_;
};

// A piece of a row that is never broken, and the blank that follows it. Byte offsets into the row.
struct TWrapToken {
  size_t Begin = 0;
  size_t End = 0;     // end of the word
  size_t GapEnd = 0;  // end of the blanks after it (== End where the row may break without a blank)
};

// The row's words: separated by spaces, and in scripts written without spaces (Chinese, Japanese,
// Thai...) at every place ICU's line breaker allows between two characters. Leading blanks are left
// out. A row without letters gives no token. `breaker` serves the rows of scripts without spaces.
std::vector<TWrapToken> WrapTokens(std::string_view utf8, LineBreaker& breaker);

// The offsets of the no-break spaces (U+00A0) in `utf8`: where a word too wide for the frame breaks first.
std::vector<size_t> NoBreakSpaces(std::string_view utf8);

// The offsets (after 0, before the end) between the grapheme clusters of `utf8` (ICU's character
// breaker; between code points without ICU): where a word too wide for the frame breaks at last.
std::vector<size_t> GraphemeBoundaries(std::string_view utf8);

// The first token of each row, given each token's width, the width of the blank after it, and the
// widest row allowed: as few rows as fit, as even as the words allow, and where the rows cannot be equal
// the lower ones the longer (subtitles read better bottom-heavy): the widest row is at most an eighth
// wider than in the most even split. Empty when one token alone is wider than `limit`.
std::vector<size_t> BalancedRowStarts(std::span<const int> word_widths, std::span<const int> gap_widths,
                                      int limit);

}  // namespace quilldeck
