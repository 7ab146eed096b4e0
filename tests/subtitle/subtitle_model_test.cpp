// The subtitle model: time text, tag removal, line reading and format detection.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "job/conversion_settings.h"
#include "job/errors.h"
#include "subtitle/readers.h"
#include "subtitle/subtitle.h"
#include "subtitle/text_line_reader.h"
#include "subtitle_fixture.h"

namespace quilldeck {
namespace {

using testing::Entries;
using testing::SubtitleFileTest;

// The SRT fixture most tests below start from: two blocks.
constexpr std::string_view kTwoBlocks =
    "1\r\n00:00:01,000 --> 00:00:04,000\r\nFirst\r\n\r\n"
    "2\r\n00:00:05,000 --> 00:00:06,500\r\nSecond\r\n\r\n";

TEST(MsToTimestamp, CutsEachFieldAndPadsIt) {
  const struct {
    double ms;
    const char* expected;
  } cases[] = {
      {0, "00:00:00:000"},
      {40, "00:00:00:040"},
      {62345, "00:01:02:345"},
      {3723004, "01:02:03:004"},
      {3599999, "00:59:59:999"},
      {360000000, "100:00:00:000"},
      // A fraction of a millisecond is dropped, not carried into the next second.
      {59999.9, "00:00:59:999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(TSubtitle::MsToTimestamp(c.ms), c.expected);
  }
}

TEST(RemoveTags, RemovesTheFirstOfEachTagOnly) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"<i>word</i>", "word"},
      {"<b><i>word</i></b>", "word"},
      {"<I>word</i>", "word"},
      {"<i>one</i> and <i>two</i>", "one and <i>two</i>"},
      {"<u>a</u> <B>b</B> <U>c</U>", "a b c"},
      {"<font color=\"#ff0000\">red</font>", "<font color=\"#ff0000\">red</font>"},
      {"{y:i}styled", "{y:i}styled"},
      {"<<i>i>x", "<i>x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    TSubtitle::RemoveTagsInPlace(text);
    EXPECT_EQ(text, c.expected);
  }
}

class LineReaderTest : public SubtitleFileTest {
 protected:
  // Every line until the end, then two more reads to show that reading past the end gives empty lines.
  std::vector<std::string> ReadAll(std::string_view bytes) {
    TextLineReader reader(Write("lines.txt", bytes));
    std::vector<std::string> lines;
    while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_EQ(reader.ReadLine(), "");
    return lines;
  }
};

TEST_F(LineReaderTest, SplitsAtEveryKindOfLineEnd) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* name;
    std::string bytes;
    Lines expected;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"mixed", "a\r\n\rb\n\nc", {"a", "", "b", "", "c"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"no final line end", "a\r\nlast", {"a", "last"}},
      {"blank last line", "a\r\n\r\n", {"a", ""}},
      {"Ctrl-Z ends the text", "a\r\nb\x1A\r\nc\r\n", {"a", "b"}},
      {"Ctrl-Z at the start",
       "\x1A"
       "a\r\n",
       {}},
      {"empty file", "", {}},
      {"BOM stays", "\xEF\xBB\xBFone\r\ntwo", {"\xEF\xBB\xBFone", "two"}},
      {"NUL is a byte", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.bytes), c.expected);
  }
}

TEST_F(LineReaderTest, LinesLongerThanOneReadStayWhole) {
  // The reader fetches 64 KiB at a time: this puts a CR LF pair across the first boundary and a line of
  // several reads behind it.
  const std::string first(64 * 1024 - 1, 'x');
  const std::string long_line(300 * 1024, 'y');
  EXPECT_EQ(ReadAll(first + "\r\n" + long_line + "\rz"), (std::vector<std::string>{first, long_line, "z"}));
}

TEST_F(SubtitleFileTest, FormatIsChosenByExtensionAndSecondLine) {
  constexpr std::string_view kFrameBased = "{1}{1}25.000\r\n{100}{200}Hello\r\n";
  const struct {
    const char* name;
    std::string_view bytes;
    bool accepted;
  } cases[] = {
      {"a.srt", kTwoBlocks, true},
      {"a.Srt", kTwoBlocks, true},
      {"a.SRT", kTwoBlocks, true},
      {"a.txt", kFrameBased, true},
      {"a.TXT", kFrameBased, true},
      {"a.sub", kFrameBased, true},
      {"a.Sub", kFrameBased, true},
      {"a.ass", kTwoBlocks, false},
      {"a.ass", kFrameBased, false},
      {"srt", kTwoBlocks, false},
      {"a.srt.bak", kTwoBlocks, false},
      // The form must match the name: an SRT file named .txt and a frame-based one named .srt are refused.
      {"b.txt", kTwoBlocks, false},
      {"b.srt", kFrameBased, false},
      // A dot in a folder name is not the file's extension.
      {"folder.srt/subtitle", kTwoBlocks, false},
      {"folder.x/subtitle.srt", kTwoBlocks, true},
      // The timing line must be the second line.
      {"c.srt", "\r\n1\r\n00:00:01,000 --> 00:00:04,000\r\nLate\r\n", false},
      {"d.srt", "1\r\n0:00:01,000 --> 0:00:04,000\r\nOne-digit hours\r\n", false},
      {"e.txt", "{1}{1}25.000\r\n\r\n{100}{200}Hello\r\n", false},
      {"f.txt", "{1}{1}25.000", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    feedback_.messages.clear();
    TSubtitle subtitle;
    subtitle.AddLine(1, 2, "kept", "", "");
    subtitle.LoadFromFile(Write(c.name, c.bytes), true, feedback_);
    EXPECT_EQ(subtitle.Loaded(), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(feedback_.messages.empty());
      EXPECT_NE(subtitle.GetLine(1).Text1(), "kept");
    } else {
      EXPECT_EQ(feedback_.messages, std::vector<std::string>{"Unsupported Subtitle Format !"});
      // A refused file leaves the held entries alone, even when asked to clear first.
      ASSERT_EQ(subtitle.Count(), 1);
      EXPECT_EQ(subtitle.GetLine(1).Text1(), "kept");
    }
  }
}

TEST_F(SubtitleFileTest, MissingFileFailsBeforeAnyFormatTest) {
  TSubtitle subtitle;
  subtitle.AddLine(1, 2, "kept", "", "");
  const std::string path = (dir_ / "absent.srt").string();
  try {
    subtitle.LoadFromFile(path, true, feedback_);
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), "File not found");
    EXPECT_EQ(error.path(), path);
  }
  EXPECT_FALSE(subtitle.Loaded());
  EXPECT_EQ(subtitle.Count(), 1);
  EXPECT_TRUE(feedback_.messages.empty());
}

TEST_F(SubtitleFileTest, UnreadableFileFailsWithTheSystemsText) {
  // A folder opens but cannot be read: the probe reports it instead of calling it an unknown format.
  std::filesystem::create_directories(dir_ / "folder.srt");
  TSubtitle subtitle;
  EXPECT_THROW(subtitle.LoadFromFile((dir_ / "folder.srt").string(), true, feedback_), FileError);
  EXPECT_FALSE(subtitle.Loaded());
  EXPECT_TRUE(feedback_.messages.empty());
}

TEST_F(SubtitleFileTest, ByteOrderMarkNeedsAllThreeBytes) {
  const struct {
    const char* name;
    std::string bytes;
    bool bom;
  } cases[] = {
      {"full mark", "\xEF\xBB\xBF", true},
      {"mark and text", "\xEF\xBB\xBFtext", true},
      {"two bytes", "\xEF\xBB", false},
      {"one byte", "\xEF", false},
      {"empty", "", false},
      {"other bytes", "abc", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TSubtitle::HasUtf8Bom(Write("probe.srt", c.bytes)), c.bom);
    TSubtitle subtitle;
    subtitle.LoadFromFile(Write("probe.srt", c.bytes), true, feedback_);
    EXPECT_EQ(subtitle.Utf8Bom(), c.bom);
  }
}

TEST_F(SubtitleFileTest, TextIsNormalisedOnlyWithoutByteOrderMark) {
  constexpr std::string_view kBlock = "1\r\n00:00:01,000 --> 00:00:02,000\r\n\xE9\r\n";
  const TSubtitle plain = Load("plain.srt", kBlock);
  ASSERT_EQ(plain.Count(), 1);
  EXPECT_FALSE(plain.Utf8Bom());
  EXPECT_EQ(plain.GetLine(1).Text1(), "\xEF\xBF\xBD");

  const TSubtitle marked = Load("marked.srt", "\xEF\xBB\xBF" + std::string(kBlock));
  ASSERT_EQ(marked.Count(), 1);
  EXPECT_TRUE(marked.Utf8Bom());
  EXPECT_EQ(marked.GetLine(1).Text1(), "\xE9");
}

TEST_F(SubtitleFileTest, LoadWithoutClearAppends) {
  TSubtitle subtitle;
  subtitle.LoadFromFile(Write("a.srt", kTwoBlocks), true, feedback_);
  subtitle.LoadFromFile(Write("a.srt", kTwoBlocks), false, feedback_);
  ASSERT_EQ(subtitle.Count(), 4);
  EXPECT_EQ(subtitle.GetLine(3), subtitle.GetLine(1));
  subtitle.LoadFromFile(Write("a.srt", kTwoBlocks), true, feedback_);
  EXPECT_EQ(subtitle.Count(), 2);
}

// The three rows the list shows and the two-row drawing uses are counted across the blocks; an exact
// reader's empty first row keeps the second in its place.
TEST(TSubtitleLine, ThreeRowsAreAViewOfTheBlocks) {
  TSubtitleLine shared = PlainLine(0, 1, {"Sign"});
  TTextBlock speech;
  speech.Rows = {{TTextSpan{"An ", 0}, TTextSpan{"italic", kStyleItalic}, TTextSpan{" word", 0}}, {}};
  shared.Blocks.push_back(speech);
  const struct {
    const char* name;
    TSubtitleLine line;
    std::vector<std::string> rows;  // Text1, Text2, Text3
    size_t stored_rows;
  } cases[] = {
      {"one row", PlainLine(0, 1, {"a", "", ""}), {"a", "", ""}, 1},
      {"an empty first row keeps its place", PlainLine(0, 1, {"", "b", ""}), {"", "b", ""}, 2},
      {"no text", PlainLine(0, 1, {"", "", ""}), {"", "", ""}, 0},
      {"styled spans joined, rows counted across blocks", shared, {"Sign", "An italic word", ""}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ((std::vector<std::string>{c.line.Text1(), c.line.Text2(), c.line.Text3()}), c.rows);
    ASSERT_FALSE(c.line.Blocks.empty());
    EXPECT_EQ(c.line.Blocks[0].Rows.size(), c.stored_rows);
  }
}

TEST_F(SubtitleFileTest, TheExactReadersLinesAreTwoRowLinesOfOneBlock) {
  for (const auto& [name, bytes] :
       {std::pair{"a.srt", std::string(kTwoBlocks)},
        std::pair{"a.txt", std::string("{1}{1}25\r\n{25}{50}one|two|three\r\n")}}) {
    SCOPED_TRACE(name);
    const TSubtitle subtitle = Load(name, bytes);
    ASSERT_TRUE(subtitle.Loaded());
    EXPECT_EQ(subtitle.Placement(), LinePlacement::kTwoRows);
    const TSubtitleLine& last = subtitle.GetLine(subtitle.Count());
    ASSERT_EQ(last.Blocks.size(), 1u);
    EXPECT_EQ(last.Blocks[0].Alignment, 0);
    for (const TStyledRow& row : last.Blocks[0].Rows) {
      ASSERT_EQ(row.size(), 1u);
      EXPECT_EQ(row[0].Style, 0);
    }
  }
}

TEST(TSubtitle, NewObjectIsEmpty) {
  const TSubtitle subtitle;
  EXPECT_EQ(subtitle.Count(), 0);
  EXPECT_FALSE(subtitle.Loaded());
  EXPECT_FALSE(subtitle.Utf8Bom());
}

}  // namespace
}  // namespace quilldeck
