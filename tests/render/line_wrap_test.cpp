/*
 * Checks word wrapping in two stages that are tested apart. Splitting a text yields tokens that
 * are offset ranges into it: a word runs from Begin to End, and the blanks after it run on to
 * GapEnd. Row balancing sees no text, only word widths, the gap after each word and a limit, and
 * returns the index of the word that opens each row. Tables pin chosen cases of both, and a search
 * through every possible split then bounds what balancing may return for random widths.
 */
#include "render/line_wrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quilldeck {
namespace {

// One breaker for every row, as a renderer keeps one.
LineBreaker& Breaker() {
  // Built on the first call and reused by later ones, so rows of different scripts pass through
  // the same object one after another.
  static LineBreaker breaker;
  return breaker;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  // Tokens hold positions, not characters, so each word is cut out of the same text that was
  // split. The copies stay valid after that text is gone.
  for (const TWrapToken& t : WrapTokens(text, Breaker()))
    words.emplace_back(text.substr(t.Begin, t.End - t.Begin));
  return words;
}

TEST(WrapTokens, BreaksAtSpacesAndBetweenCharactersOfScriptsWithoutSpaces) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> words;
  } const cases[] = {
      {"spaces, runs of them, leading and trailing", "  one two   three ", {"one", "two", "three"}},
      {"a hyphen is no break", "well-known words", {"well-known", "words"}},
      {"accented Latin and Greek break at spaces only",
       "déjà vu Καλημέρα σας",
       {"déjà", "vu", "Καλημέρα", "σας"}},
      {"Chinese between characters, the comma stays with its character",
       "你好，世界",
       {"你", "好，", "世", "界"}},
      {"Latin and Chinese mixed", "Hi 世界", {"Hi", "世", "界"}},
      {"Thai by words, not between every character", "สวัสดีครับ", {"สวัสดี", "ครับ"}},
      {"only blanks", "   ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Words(c.text), c.words);
  }
}

TEST(WrapTokens, GapsCoverTheBlanksBetweenWords) {
  const std::string text = "a  bc d";
  const std::vector<TWrapToken> tokens = WrapTokens(text, Breaker());
  ASSERT_EQ(tokens.size(), 3u);
  // In "a  bc d" the first word is [0, 1) and its gap ends at 3, where "bc" begins. The last word
  // has no blanks after it, so its GapEnd is the text's size, 7.
  EXPECT_EQ(text.substr(tokens[0].End, tokens[0].GapEnd - tokens[0].End), "  ");
  EXPECT_EQ(tokens[0].GapEnd, tokens[1].Begin);
  EXPECT_EQ(tokens[2].GapEnd, text.size());
}

TEST(BalancedRowStarts, EvenRowsWithTheLowerOneLongerWhereTheyCannotBeEqual) {
  struct Case {
    const char* name;
    // gaps[i] is the blank after words[i], and it counts only when the next word stands in the
    // same row. Three words of 300 with gaps of 10 and starts {0, 1} give rows of 300 and 300 + 10
    // + 300 = 610.
    std::vector<int> words, gaps;
    int limit;
    // Index of the first word of each row; empty when the words are refused.
    std::vector<size_t> starts;
  } const cases[] = {
      {"fits in one row", {100, 100}, {10, 0}, 699, {0}},
      {"three equal words: the lower row takes two", {300, 300, 300}, {10, 10, 0}, 699, {0, 1}},
      {"four equal words: two and two", {200, 200, 200, 200}, {10, 10, 10, 0}, 699, {0, 2}},
      {"greedy would leave one short word below; balanced moves words down",
       {100, 100, 100, 100, 100, 100, 100},
       {10, 10, 10, 10, 10, 10, 0},
       650,
       {0, 3}},
      {"three rows", {300, 300, 300, 300, 300}, {10, 10, 10, 10, 0}, 699, {0, 1, 3}},
      {"nearly even with the upper row longer loses to the lower row longer",
       {150, 150, 30, 160, 150},
       {10, 10, 10, 10, 0},
       400,
       {0, 2}},
      {"no nearly even split has the lower row longer: the most even",
       {300, 10, 100},
       {10, 10, 0},
       400,
       {0, 1}},
      {"a word as wide as the limit fits", {699, 10}, {10, 0}, 699, {0, 1}},
      {"a word wider than the limit is refused", {100, 700, 100}, {10, 10, 0}, 699, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BalancedRowStarts(c.words, c.gaps, c.limit), c.starts);
  }
}

// Against every split into the fewest rows: no row passes the limit, and the widest row is at most an
// eighth wider than the narrowest widest row any split gives.
TEST(BalancedRowStarts, MatchesTheBestSplitFoundByTryingThemAll) {
  // The fixed seed gives the same rows on every run, so a failing trial number can be replayed.
  std::mt19937 random(18);
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 1 + static_cast<int>(random() % 9);
    std::vector<int> words(static_cast<size_t>(n)), gaps(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      // Words are 20 to 319 wide and the limit below is at least 320, so a word alone in its row
      // always fits.
      words[static_cast<size_t>(i)] = 20 + static_cast<int>(random() % 300);
      gaps[static_cast<size_t>(i)] = i + 1 < n ? 5 + static_cast<int>(random() % 10) : 0;
    }
    const int limit = 320 + static_cast<int>(random() % 400);
    auto row_width = [&](size_t from, size_t to) {  // words [from, to)
      int w = 0;
      // The gap after the row's last word is left out, because nothing follows it in that row.
      for (size_t i = from; i < to; ++i) w += words[i] + (i + 1 < to ? gaps[i] : 0);
      return w;
    };
    // Every split, as a bit mask of "a row starts at word i".
    int fewest = n + 1, best_widest = 1 << 30;
    // Word 0 always starts a row, so n words need n - 1 bits, at most 256 masks for nine words.
    // With n = 4, mask 010 sets the bit of word 2 and gives starts {0, 2}.
    for (unsigned mask = 0; mask < (1u << (n - 1)); ++mask) {
      std::vector<size_t> starts{0};
      for (int i = 1; i < n; ++i) {
        if (mask & (1u << (i - 1))) starts.push_back(static_cast<size_t>(i));
      }
      int widest = 0;
      for (size_t r = 0; r < starts.size(); ++r) {
        widest = std::max(widest, row_width(starts[r], r + 1 < starts.size() ? starts[r + 1] : words.size()));
      }
      if (widest > limit) continue;
      const int rows = static_cast<int>(starts.size());
      // Fewer rows win whatever their width; the widest row decides only between splits with
      // equally many rows.
      if (rows < fewest || (rows == fewest && widest < best_widest)) {
        fewest = rows;
        best_widest = widest;
      }
    }
    const std::vector<size_t> got = BalancedRowStarts(words, gaps, limit);
    SCOPED_TRACE(trial);
    if (fewest > n) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(static_cast<int>(got.size()), fewest);
    int widest = 0;
    for (size_t r = 0; r < got.size(); ++r) {
      widest = std::max(widest, row_width(got[r], r + 1 < got.size() ? got[r + 1] : words.size()));
    }
    // The eighth leaves room to prefer a longer lower row over the most even split. With a best of
    // 400 the bound is 450, or the limit if that is smaller.
    EXPECT_LE(widest, std::min(limit, best_widest + best_widest / 8));
  }
}

}  // namespace
}  // namespace quilldeck
