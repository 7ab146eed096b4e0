// The frame-based reader: the frame rate on the first line, frames turned into milliseconds, "|" splits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/errors.h"
#include "subtitle/readers.h"
#include "subtitle/subtitle.h"
#include "subtitle_fixture.h"

namespace quilldeck {
namespace {

using testing::Entries;
using testing::Entry;
using testing::SourceLines;
using testing::SubtitleFileTest;
using Lines = std::vector<Entry>;

// Compared as a whole, including the CR LF in the middle. It goes to the user through the feedback
// object and is not thrown as an error.
constexpr std::string_view kFpsMessage =
    "Please write at the first line of your *.txt subtitle the FPS of this subtitle\r\nExample: {1}{1}25.000";

// The value is frame * 1000 / fps. At 16 fps this lands exactly on halves: frame 1 gives 62.5 and
// becomes 62, frame 3 gives 187.5 and becomes 188, frame 5 gives 312.5 and becomes 312. The result
// is text rather than a number, so that values too large for an integer, even "inf", can still be
// quoted in an error.
TEST(FrameTimes, RoundToNearestWithHalvesToEven) {
  const struct {
    int32_t frame;
    double fps;
    const char* ms;
  } cases[] = {
      {1, 23.976, "42"},
      {100, 23.976, "4171"},
      {1, 29.97, "33"},
      {1, 16, "62"},
      {3, 16, "188"},
      {5, 16, "312"},
      {100, 25, "4000"},
      {0, 25, "0"},
      {-1, 25, "-40"},
      // The product is formed in 64 bits, so the largest frame number does not wrap.
      {2147483647, 25, "85899345880"},
      // Beyond the 64-bit range the value is still written out in full, for the 32-bit check to name it.
      {1073741824, 0x1p-30, "1152921504606846976000"},
      {1, 5e-324, "inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frame << " at " << c.fps);
    EXPECT_EQ(FrameToMsText(c.frame, c.fps), c.ms);
  }
}

// A result of 0 means that no usable rate was found. The flag tells ReadFps that the line starts
// with a byte-order mark to step over; without it, the three mark bytes hide the "{1}{1}" and the
// rate is lost. Blanks around the number are allowed. An empty line with the flag set is shorter
// than the mark itself and must still give 0.
TEST(FrameRate, IsReadAfterOneOneOnTheFirstLine) {
  const struct {
    const char* line;
    bool bom;
    double fps;
  } cases[] = {
      {"{1}{1}25.000", false, 25},
      {"{1}{1} 29.97 ", false, 29.97},
      {"\xEF\xBB\xBF{1}{1}23.976", true, 23.976},
      {"\xEF\xBB\xBF{1}{1}23.976", false, 0},
      {"{0}{0}25", false, 0},
      {"{1}{1}0", false, 0},
      {"25.000", false, 0},
      {"", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ReadFps(c.line, c.bom), c.fps);
  }
}

class FrameReaderTest : public SubtitleFileTest {
 protected:
  // Loads `bytes` as a .txt file and expects the error `message`.
  TSubtitle LoadExpectingError(std::string_view bytes, const std::string& message) {
    TSubtitle subtitle;
    // Something is held beforehand so that callers can see the load discard it: the counts and
    // entries they expect never include this line.
    subtitle.AddLine(1, 2, "held before", "", "");
    try {
      subtitle.LoadFromFile(Write("bad.txt", bytes), true, feedback_);
      ADD_FAILURE() << "no error";
    } catch (const InputError& error) {
      EXPECT_EQ(error.what(), message);
    }
    // Returned even after the error, so that callers can look at what was stored before reading
    // stopped.
    return subtitle;
  }
};

// At 25 fps a frame lasts 40 ms, so {100}{200} becomes 4000 to 8000, and the rate line becomes an
// entry at 40 with "25.000" as its text. Text is cut at the first two bars only, which leaves
// "c|d" together as the third piece.
TEST_F(FrameReaderTest, EveryLineIsAnEntryTheRateLineIncluded) {
  // A fixed second line lets each case's line stand third, where it need not start with "{".
  const Entry rate_entry{"40", "40", "25.000", "", ""};
  const Entry zero_entry{"0", "0", "zero", "", ""};
  const struct {
    const char* name;
    std::string line;
    Entry expected;
  } cases[] = {
      {"two pieces", "{100}{200}Hello|World", {"4000", "8000", "Hello", "World", ""}},
      {"four pieces: the last bar stays", "{100}{200}a|b|c|d", {"4000", "8000", "a", "b", "c|d"}},
      {"style code stays", "{100}{200}{y:i}Styled", {"4000", "8000", "{y:i}Styled", "", ""}},
      {"no text", "{100}{200}", {"4000", "8000", "", "", ""}},
      {"empty pieces", "{100}{200}||", {"4000", "8000", "", "", ""}},
      {"tags removed per piece", "{100}{200}<i>a</i>|<B>b</B>", {"4000", "8000", "a", "b", ""}},
      {"text before the first brace", "x{100}{200}t", {"4000", "8000", "t", "", ""}},
      {"end frame ends at its own brace", "{5}{6}{7}t", {"200", "240", "{7}t", "", ""}},
      {"signed and blank-led frames", "{ -5}{+6}t", {"-200", "240", "t", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The feedback object belongs to the fixture and is shared by the cases, so an earlier case's
    // messages would otherwise count against this one.
    feedback_.messages.clear();
    const TSubtitle subtitle = Load("frames.txt", "{1}{1}25.000\r\n{0}{0}zero\r\n" + c.line + "\r\n");
    EXPECT_EQ(Entries(subtitle), (Lines{rate_entry, zero_entry, c.expected}));
    EXPECT_TRUE(subtitle.Loaded());
    EXPECT_TRUE(feedback_.messages.empty());
  }
}

// The bodies are identical, so the mark alone decides the outcome: without it the stray byte E9 is
// replaced by U+FFFD, with it the byte is kept as it is. The rate must be found behind the mark in
// both senses, or no entries would exist to compare.
TEST_F(FrameReaderTest, ByteOrderMarkOnlyTurnsNormalisationOff) {
  const std::string body = "{1}{1}25.000\r\n{100}{200}caf\xE9\r\n";
  const TSubtitle plain = Load("plain.sub", body);
  const TSubtitle marked = Load("marked.sub", "\xEF\xBB\xBF" + body);
  EXPECT_EQ(Entries(plain),
            (Lines{{"40", "40", "25.000", "", ""}, {"4000", "8000", "caf\xEF\xBF\xBD", "", ""}}));
  EXPECT_EQ(Entries(marked), (Lines{{"40", "40", "25.000", "", ""}, {"4000", "8000", "caf\xE9", "", ""}}));
}

TEST_F(FrameReaderTest, TextIsNormalisedBeforeTagsGo) {
  // Removing the tag first would join the two stray bytes into "é"; here each becomes U+FFFD.
  const TSubtitle subtitle = Load("split.txt", "{1}{1}25\r\n{1}{2}\xC3<i>\xA9\r\n");
  // Entry numbers start at 1 and the rate line is the first, so the text under test is entry 2.
  // The count is asserted first because GetLine(2) needs that entry.
  ASSERT_EQ(subtitle.Count(), 2);
  EXPECT_EQ(subtitle.GetLine(2).Text1(), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// A missing rate and a rate of zero, "-0" included, end the same way: one message, no exception.
// What the subtitle held before is gone and it does not count as loaded.
TEST_F(FrameReaderTest, MissingRateShowsTheMessageAndStoresNothing) {
  const char* const cases[] = {
      "{0}{0}25\r\n{100}{200}Hello\r\n",
      "{1}{1}0\r\n{100}{200}Hello\r\n",
      "25.000\r\n{100}{200}Hello\r\n",
      "{1}{1}-0\r\n{100}{200}Hello\r\n",
  };
  for (const char* bytes : cases) {
    SCOPED_TRACE(bytes);
    feedback_.messages.clear();
    TSubtitle subtitle;
    subtitle.AddLine(1, 2, "held before", "", "");
    subtitle.LoadFromFile(Write("norate.txt", bytes), true, feedback_);
    EXPECT_EQ(feedback_.messages, std::vector<std::string>{std::string(kFpsMessage)});
    EXPECT_EQ(subtitle.Count(), 0);
    EXPECT_FALSE(subtitle.Loaded());
  }
}

// Unlike a missing rate, text that cannot be parsed throws, and the user message stays unused.
TEST_F(FrameReaderTest, RateThatIsNoNumberFailsBeforeAnyEntry) {
  const TSubtitle subtitle =
      LoadExpectingError("{1}{1}abc\r\n{100}{200}Hello\r\n", "line 1: \"abc\" is an invalid float");
  EXPECT_EQ(subtitle.Count(), 0);
  EXPECT_FALSE(subtitle.Loaded());
  EXPECT_TRUE(feedback_.messages.empty());
}

TEST_F(FrameReaderTest, BadLineStopsReadingAndKeepsEarlierEntries) {
  const Lines kept{{"40", "40", "25", "", ""}, {"4000", "8000", "a", "", ""}};
  const struct {
    const char* name;
    std::string bad_line;
    std::string message;
  } cases[] = {
      {"empty line", "", "\"\" is an invalid integer"},
      {"text without frames", "Hello", "\"\" is an invalid integer"},
      {"letters in the end frame", "{300}{4x0}b", "\"4x0\" is an invalid integer"},
      {"no closing brace", "{300}{400", "\"\" is an invalid integer"},
      {"brace inside the start frame", "{30}}{400}b", "\"30}\" is an invalid integer"},
      {"start frame beyond 32 bits", "{2147483648}{1}b", "\"2147483648\" is an invalid integer"},
      // 53687091 frames at 25 fps is 2147483640 ms and fits; one frame more does not.
      {"milliseconds beyond 32 bits", "{53687091}{53687092}b", "\"2147483680\" is an invalid integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TSubtitle subtitle = LoadExpectingError(
        "{1}{1}25\r\n{100}{200}a\r\n" + c.bad_line + "\r\n{500}{600}lost\r\n", "line 3: " + c.message);
    EXPECT_EQ(Entries(subtitle), kept);
    EXPECT_TRUE(subtitle.Loaded());
  }
}

// These all parse as numbers, so the refusal comes from the check of the value and not from the
// "invalid float" error. Zero is absent because it leads to the message about the missing rate.
TEST_F(FrameReaderTest, RateThatIsNotAPositiveNumberIsRefusedOnItsLine) {
  for (const char* rate : {"-25", "inf", "-inf", "nan"}) {
    SCOPED_TRACE(rate);
    const TSubtitle subtitle = LoadExpectingError("{1}{1}" + std::string(rate) + "\r\n{100}{200}Hello\r\n",
                                                  "line 1: the frame rate is not a positive number");
    EXPECT_EQ(subtitle.Count(), 0);
  }
}

// Source lines count from 1 and include the rate line, so an entry's number and its line agree
// here.
TEST_F(FrameReaderTest, EntriesKnowTheirLine) {
  const TSubtitle subtitle = Load("lines.txt", "{1}{1}25\r\n{100}{200}a\r\n{300}{400}b|c\r\n");
  EXPECT_EQ(SourceLines(subtitle), (std::vector<int>{1, 2, 3}));
}

// The CR LF after "a" merely ends its line; the second one makes an empty third line, which fails
// like any line without frames. The two earlier entries stay.
TEST_F(FrameReaderTest, BlankLastLineIsAnError) {
  const TSubtitle subtitle =
      LoadExpectingError("{1}{1}25\r\n{100}{200}a\r\n\r\n", "line 3: \"\" is an invalid integer");
  EXPECT_EQ(subtitle.Count(), 2);
  EXPECT_TRUE(subtitle.Loaded());
}

// Frame 1 at this rate is 1000 / 0.000000001 = 1000000000000 ms. The error comes before anything
// is stored, so Loaded is false here, in contrast to an error on a later line.
TEST_F(FrameReaderTest, RateLineBeyond32BitsStoresNothing) {
  // At a rate this small the rate line's own frame 1 lies beyond the 32-bit range.
  const TSubtitle subtitle = LoadExpectingError("{1}{1}0.000000001\r\n{1}{2}a\r\n",
                                                "line 1: \"1000000000000\" is an invalid integer");
  EXPECT_EQ(subtitle.Count(), 0);
  EXPECT_FALSE(subtitle.Loaded());
}

}  // namespace
}  // namespace quilldeck
