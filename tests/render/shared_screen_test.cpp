/*
 * Checks how cues that begin together are merged into lines that show them at once. Each case
 * builds a subtitle from cues, combines it, and compares the resulting lines as short strings. The
 * call returns false when no cues share a start, and the output is then not looked at.
 */
#include "render/shared_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quilldeck {
namespace {

struct Cue {
  int32_t start, end;
  std::string text;
};

// Each cue becomes a line with a single row of text, added in the order given.
TSubtitle SubtitleOf(const std::vector<Cue>& cues) {
  TSubtitle subtitle;
  for (const Cue& c : cues) subtitle.AddLine(c.start, c.end, c.text, "", "");
  return subtitle;
}

// One line of the result: its times and the first row of each of its blocks (or its Text1 when it is
// one cue's line).
std::string Describe(const TSubtitleLine& line) {
  std::string d = std::to_string(line.StartMs) + "-" + std::to_string(line.EndMs) + ":";
  if (line.Blocks.size() == 1) return d + line.Text1();
  // Only the first piece of a block's first row is shown, so every block must have one. Further
  // rows don't appear here and are checked by the last test.
  for (const TTextBlock& block : line.Blocks) d += " [" + block.Rows.front().front().Text + "]";
  return d;
}

TEST(CombineSharedScreenLines, CuesThatStartTogetherShareOneLineForTheirCommonTime) {
  struct Case {
    const char* name;
    std::vector<Cue> cues;
    // Each distinct end closes one line, and the cues still running go on into the next. With ends
    // 4000, 2000 and 3000 the cuts fall at 2000 and 3000, and the cue starting at 1020 is shown
    // from 1000. Ends at 2000 and 2030 make one line up to the later end. Once something is
    // combined, the result also carries the cues that stand alone, such as 5000-6000.
    std::vector<std::string> lines;  // empty: nothing shares the screen
  } const cases[] = {
      {"apart, or overlapping with time between the starts",
       {{1000, 2000, "a"}, {1500, 3000, "b"}, {3000, 4000, "c"}},
       {}},
      {"same start, the second shorter",
       {{1000, 3000, "sign"}, {1000, 2000, "speech"}},
       {"1000-2000: [sign] [speech]", "2000-3000:sign"}},
      {"same start and end", {{1000, 3000, "a"}, {1000, 3000, "b"}}, {"1000-3000: [a] [b]"}},
      {"a start 30 ms later counts as the same",
       {{1000, 3000, "a"}, {1030, 2500, "b"}, {5000, 6000, "c"}},
       {"1000-2500: [a] [b]", "2500-3000:a", "5000-6000:c"}},
      {"ends within 50 ms of each other are joined",
       {{1000, 2000, "a"}, {1000, 2030, "b"}},
       {"1000-2030: [a] [b]"}},
      {"three cues, three ends",
       {{1000, 4000, "a"}, {1000, 2000, "b"}, {1020, 3000, "c"}},
       {"1000-2000: [a] [b] [c]", "2000-3000: [a] [c]", "3000-4000:a"}},
      {"a start 51 ms later is left to the cut", {{1000, 3000, "a"}, {1051, 3000, "b"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TSubtitle subtitle = SubtitleOf(c.cues);
    std::vector<TSubtitleLine> out;
    const bool combined = CombineSharedScreenLines(subtitle, out);
    EXPECT_EQ(combined, !c.lines.empty());
    if (!combined) continue;
    std::vector<std::string> got;
    for (const TSubtitleLine& line : out) got.push_back(Describe(line));
    EXPECT_EQ(got, c.lines);
  }
}

TEST(CombineSharedScreenLines, BlocksKeepTheirPlacementAndAllTheirRows) {
  TSubtitle subtitle;
  subtitle.AddLine(1000, 3000, "Sign", "", "");
  subtitle.AddLine(1000, 3000, "Speech one", "Speech two", "");
  std::vector<TSubtitleLine> out;
  ASSERT_TRUE(CombineSharedScreenLines(subtitle, out));
  // These stop the test on a wrong count, before the indexing below could reach past the end.
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].Blocks.size(), 2u);
  EXPECT_EQ(out[0].Blocks[1].Rows.size(), 2u);
  // The list's view counts rows across the blocks.
  EXPECT_EQ(out[0].Text1(), "Sign");
  // "Sign" is the only row of the first block, so the second row overall is the first row of the
  // second block.
  EXPECT_EQ(out[0].Text2(), "Speech one");
  EXPECT_EQ(out[0].Text3(), "Speech two");
}

}  // namespace
}  // namespace quilldeck
