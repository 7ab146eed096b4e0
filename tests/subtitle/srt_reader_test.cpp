// The SRT reader: fixed columns, three reads after every timing line, and what that means for the blocks.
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

// Tests that go through a file use this fixture, whose Load writes the bytes to a scratch folder
// and reads them back; the column functions are called directly under plain TEST.
class SrtReaderTest : public SubtitleFileTest {};

// Three lines are consumed after a timing line whatever they hold, and the first empty one ends
// the stored text. With "One", "", "2" the third read swallows the next number, which does no harm
// because the walk only looks for timing lines. With "", "2" and the second timing line, that
// block's times are gone and "Next" is skipped as a stray line.
TEST_F(SrtReaderTest, BlocksAreWalkedByThreeReadsAfterEachTimingLine) {
  // Every case starts with "1" and a timing line from 1 s to 2 s; a second block from 3 s to 4 s
  // follows where the case says so.
  const std::string head = "1\r\n00:00:01,000 --> 00:00:02,000\r\n";
  const std::string next = "2\r\n00:00:03,000 --> 00:00:04,000\r\nNext\r\n\r\n";
  const Entry next_entry{"3000", "4000", "Next", "", ""};
  const struct {
    const char* name;
    // Follows the timing line in head directly, so its first line is the first of the three reads.
    std::string body;
    Lines expected;
  } cases[] = {
      {"two text lines, blank, next block",
       "One\r\nTwo\r\n\r\n" + next,
       {{"1000", "2000", "One", "Two", ""}, next_entry}},
      {"one text line, blank, next block: the third read takes the number line",
       "One\r\n\r\n" + next,
       {{"1000", "2000", "One", "", ""}, next_entry}},
      {"three text lines, blank", "One\r\nTwo\r\nThree\r\n\r\n", {{"1000", "2000", "One", "Two", "Three"}}},
      {"four text lines: the fourth is dropped",
       "One\r\nTwo\r\nThree\r\nFour\r\n\r\n" + next,
       {{"1000", "2000", "One", "Two", "Three"}, next_entry}},
      {"no text: the next block is lost", "\r\n" + next, {{"1000", "2000", "", "", ""}}},
      {"no blank line before the next block: it is lost",
       "One\r\n" + next,
       {{"1000", "2000", "One", "2", "00:00:03,000 --> 00:00:04,000"}}},
      {"a separator of blanks is text",
       "One\r\n   \r\n" + next,
       {{"1000", "2000", "One", "   ", "2"}, next_entry}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TSubtitle subtitle = Load("walk.srt", head + c.body);
    EXPECT_EQ(Entries(subtitle), c.expected);
    EXPECT_TRUE(subtitle.Loaded());
  }
}

// Each time takes 12 bytes, the start from offset 0 and the end from offset 17, so coordinates
// behind byte 29 are ignored. Groups are not range-checked: 75 minutes give 4500000 ms, and "
// 1:-1:01,000" gives 3600000 - 60000 + 1000 = 3541000.
TEST_F(SrtReaderTest, TimesComeFromFixedColumns) {
  const struct {
    const char* timing_line;
    const char* start_ms;
    const char* end_ms;
  } cases[] = {
      {"00:00:01,000 --> 00:00:04,000 X1:100 X2:600 Y1:10 Y2:50", "1000", "4000"},
      {"00:00:01.500 --> 00:00:02.250", "1500", "2250"},
      {"00:01:02,345 --> 00:01:02,346", "62345", "62346"},
      {"99:59:59,999 --> 99:59:59,999", "359999999", "359999999"},
      {"00:75:00,000 --> 00:00:99,000", "4500000", "99000"},
      // Only the arrow's place is examined, not the separators.
      {"00x00x01x000 --> 00x00x02x000", "1000", "2000"},
      {" 1:-1:01,000 --> 00:00:02,000", "3541000", "2000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timing_line);
    const TSubtitle subtitle = Load("times.srt", "1\r\n" + std::string(c.timing_line) + "\r\nText\r\n");
    // Must stop the test here on a mismatch, since GetLine(1) below needs an entry.
    ASSERT_EQ(subtitle.Count(), 1);
    EXPECT_EQ(std::to_string(subtitle.GetLine(1).StartMs), c.start_ms);
    EXPECT_EQ(std::to_string(subtitle.GetLine(1).EndMs), c.end_ms);
  }
}

// The arrow has to start at offset 13. One-digit hours move it to 12, so that line fails although
// its padding makes it 30 bytes long; the line ending in ",00" has its arrow in place but only 28
// bytes.
TEST(SrtColumns, TimingLineNeedsTheArrowAndTwentyNineBytes) {
  const struct {
    const char* line;
    bool timing;
  } cases[] = {
      {"00:00:01,000 --> 00:00:02,000", true},
      {"00:00:01,000 --> 00:00:02,00", false},
      {"0:00:01,000 --> 0:00:02,000 xx", false},
      {"00:00:01,000 -> 00:00:02,000", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(IsTimingLine(c.line), c.timing);
  }
}

// Groups are checked from left to right: in "00:0b:01,00c" the minutes are reported, not the
// milliseconds. A leading blank passes, as in " 1", but a blank between digits or an empty group
// does not.
TEST(SrtColumns, FirstBadGroupNamesTheError) {
  const struct {
    const char* time;
    const char* message;
  } cases[] = {
      {"0a:00:01,000", "\"0a\" is an invalid integer"},
      {"00:0b:01,00c", "\"0b\" is an invalid integer"},
      {"00:00: 1,1 0", "\"1 0\" is an invalid integer"},
      {"00:00:01,", "\"\" is an invalid integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    try {
      ParseSrtTime(c.time);
      // Unlike FAIL, this does not return from the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const InputError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST_F(SrtReaderTest, BadTimeStopsReadingAndKeepsEarlierEntries) {
  const Entry first{"1000", "2000", "First", "", ""};
  // Declared outside the try block so that the entries read before the exception can be examined
  // afterwards.
  TSubtitle subtitle;
  const std::string path = Write("bad.srt",
                                 "1\r\n00:00:01,000 --> 00:00:02,000\r\nFirst\r\n\r\n"
                                 "2\r\n00:00:03,000 --> 00:0x:04,000\r\nSecond\r\n\r\n"
                                 "3\r\n00:00:05,000 --> 00:00:06,000\r\nThird\r\n\r\n");
  try {
    subtitle.LoadFromFile(path, true, feedback_);
    FAIL() << "no error";
  } catch (const InputError& error) {
    EXPECT_STREQ(error.what(), "line 6: \"0x\" is an invalid integer");
  }
  EXPECT_EQ(Entries(subtitle), Lines{first});
  // Loaded() stays true after the exception, so it tells that the format was accepted, not that
  // the whole file was read.
  EXPECT_TRUE(subtitle.Loaded());
}

TEST_F(SrtReaderTest, EntriesKnowTheLineOfTheirTimingLine) {
  const TSubtitle subtitle = Load("lines.srt",
                                  "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\nTwo\r\n\r\n"
                                  "2\r\n00:00:03,000 --> 00:00:04,000\r\nThree\r\n\r\n\r\n\r\n"
                                  "3\r\n00:00:05,000 --> 00:00:06,000\r\nFour\r\n");
  EXPECT_EQ(SourceLines(subtitle), (std::vector<int>{2, 7, 13}));
}

// Reads past the end, or past Ctrl-Z, give empty lines, so a block cut short still becomes an
// entry. Whether a row is empty is decided before its tags are removed: "<i></i>" is stored as ""
// and "Two" still lands in the second row.
TEST_F(SrtReaderTest, OddFilesStillReadCompletely) {
  const struct {
    const char* name;
    std::string bytes;
    Lines expected;
  } cases[] = {
      {"number and timing line only", "1\r\n00:00:01,000 --> 00:00:02,000", {{"1000", "2000", "", "", ""}}},
      {"lone CR line ends",
       "1\r00:00:01,000 --> 00:00:02,000\rOne\rTwo\r\r2\r00:00:03,000 --> 00:00:04,000\rThree\r",
       {{"1000", "2000", "One", "Two", ""}, {"3000", "4000", "Three", "", ""}}},
      {"LF line ends, no final line end",
       "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nLast",
       {{"1000", "2000", "One", "", ""}, {"3000", "4000", "Last", "", ""}}},
      {"byte-order mark in front of the number",
       "\xEF\xBB\xBF"
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n",
       {{"1000", "2000", "One", "", ""}}},
      {"later one-digit hours are passed over",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n\r\n2\r\n0:00:03,000 --> 0:00:04,000\r\nLost\r\n",
       {{"1000", "2000", "One", "", ""}}},
      {"tags go, the bar stays, the font tag stays",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\n<i>a|b</i>\r\n<font color=red><b>c</b></font>\r\n",
       {{"1000", "2000", "a|b", "<font color=red>c</font>", ""}}},
      {"an empty-looking tag pair still counts as text for the next read",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\n<i></i>\r\nTwo\r\n",
       {{"1000", "2000", "", "Two", ""}}},
      {"Ctrl-Z ends the file",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n\x1A\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nGone\r\n",
       {{"1000", "2000", "One", "", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TSubtitle subtitle = Load("odd.srt", c.bytes);
    EXPECT_EQ(Entries(subtitle), c.expected);
    // Holds because the second line of each case is a full-width timing line, which the format
    // check requires; a byte-order mark shifts only the first line.
    EXPECT_TRUE(subtitle.Loaded());
  }
}

}  // namespace
}  // namespace quilldeck
