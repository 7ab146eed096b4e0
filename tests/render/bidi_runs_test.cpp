// Rows split into directional runs in display order: mixed Hebrew, Arabic, Latin and digits.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "render/bidi_runs.h"

namespace quilldeck {

// Found by GoogleTest beside BidiRun, for readable failures.
void PrintTo(const BidiRun& run, std::ostream* out) {
  *out << "{" << run.Start << ", " << run.Length << (run.RightToLeft ? ", rtl}" : ", ltr}");
}

namespace {

#define SHALOM "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"  // 4 Hebrew letters
#define OLAM "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D"    // 4 Hebrew letters
#define SALAM "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"   // 4 Arabic letters

// The expected runs are those the hand-written reordering gave before FriBidi did the reordering: the
// two agree on every row here, trailing blanks, tabs and explicit embeddings included.
TEST(VisualRuns, OrdersRunsAsDisplayedLeftToRight) {
  const struct {
    const char* row;
    std::vector<BidiRun> runs;
  } cases[] = {
      {"Hello world", {{0, 11, false}}},
      {SHALOM, {{0, 4, true}}},
      // The paragraph takes the direction of its first strong character.
      {SHALOM " world", {{5, 5, false}, {0, 5, true}}},
      {"Hello " SHALOM " world", {{0, 6, false}, {6, 4, true}, {10, 6, false}}},
      // Numbers inside right-to-left text read left to right, in their place.
      {SHALOM " 123 " OLAM, {{8, 5, true}, {5, 3, false}, {0, 5, true}}},
      {"\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9 2024 abc " SALAM,
       {{16, 5, true}, {13, 3, false}, {12, 1, true}, {8, 4, false}, {0, 8, true}}},
      {"abc " SALAM " 12.5% " SHALOM " def",
       {{0, 4, false}, {13, 6, true}, {9, 4, false}, {4, 5, true}, {19, 4, false}}},
      // Brackets pair up; a trailing blank stays at the paragraph's level.
      {SHALOM " (abc) ", {{9, 2, true}, {6, 3, false}, {0, 6, true}}},
      {SHALOM " abc 12 def!", {{15, 1, true}, {5, 10, false}, {0, 5, true}}},
      {"- \xD7\x9E\xD7\x94? \xD7\x9B\xD7\x9F.  ", {{0, 11, true}}},
      {"abc " SHALOM "\t123  ", {{0, 4, false}, {4, 4, true}, {8, 1, false}, {9, 3, false}, {12, 2, false}}},
      // RLE ... PDF: an explicit embedding.
      {"\xE2\x80\xAB"
       "abc\xE2\x80\xAC def",
       {{0, 1, false}, {1, 4, false}, {5, 4, false}}},
      {SALAM "\xD9\x8B 12 \xD7\xA9", {{8, 2, true}, {6, 2, false}, {0, 6, true}}},
  };
  std::vector<uint32_t> code_points;
  std::vector<BidiRun> runs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    DecodeUtf8(c.row, code_points);
    VisualRuns(code_points, runs);
    EXPECT_EQ(runs, c.runs);
  }
}

// A row's pieces are mirrored when its first strong character is right to left; digits, blanks,
// punctuation and explicit marks before it do not decide.
TEST(StartsRightToLeft, FirstStrongCharacterDecides) {
  const struct {
    const char* row;
    bool right_to_left;
  } cases[] = {
      {SHALOM, true},
      {SALAM, true},
      {"Hello", false},
      {"12, " SHALOM, true},
      {"- " SHALOM "? abc", true},
      {"abc " SHALOM, false},
      {"\xD9\xA1\xD9\xA2 abc", false},  // Arabic-Indic digits are weak
      {"\xE2\x80\xAB"
       "abc",
       false},  // RLE is no strong character
      {"123 ...!", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(StartsRightToLeft(c.row), c.right_to_left);
  }
}

TEST(VisualRuns, EmptyRowHasNoRuns) {
  std::vector<BidiRun> runs = {{0, 1, true}};
  VisualRuns({}, runs);
  EXPECT_TRUE(runs.empty());
}

}  // namespace
}  // namespace quilldeck
