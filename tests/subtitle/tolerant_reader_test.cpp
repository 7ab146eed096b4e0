// The tolerant reader on small files of the kinds people have: loose timing lines, missing numbers and
// blank lines, frame-based files with and without a rate line, WebVTT, and other forms named in the
// refusal. Every skipped or changed cue must show up as a warning with its line.
#include "subtitle/tolerant_reader.h"

#include "subtitle/subtitle_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/conversion_settings.h"
#include "job/errors.h"
#include "subtitle_fixture.h"

namespace quilldeck {
namespace {

using testing::Entries;
using testing::SubtitleFileTest;

// Reads the text as if it came from a file called film.srt, so the expected warnings start with
// "film.srt:". The name stays the same for each form, so the form can only come from the content.
// At the default 25 frames per second a frame lasts 40 ms, and frame 25 falls at 1000 ms.
ReadResult Read(std::string_view text, double fps = 25) {
  ReadOptions options;
  options.Fps = fps;
  return ReadSubtitleBytes(text, "film.srt", options);
}

// start-end:row|row|row for each cue, the way a reviewer reads a file.
std::string Cues(const ReadResult& result) {
  std::string out;
  for (const TSubtitleLine& line : result.Lines) {
    if (!out.empty()) out += " / ";
    out += std::to_string(line.StartMs) + "-" + std::to_string(line.EndMs) + ":";
    // Only the first block is shown, so a test that cares about further blocks must check
    // Blocks.size() itself. at(0) throws for a cue without a block, which fails the test instead
    // of reading out of range.
    const std::vector<TStyledRow>& rows = line.Blocks.at(0).Rows;
    for (size_t r = 0; r < rows.size(); ++r) out += (r ? "|" : "") + PlainText(rows[r]);
  }
  return out;
}

// Each warning ends with a newline, so one comparison checks the wording, the number and the order
// of the warnings, and "" means there were none.
std::string Warnings(const ReadResult& result) {
  std::string out;
  for (const std::string& w : result.Warnings) out += w + "\n";
  return out;
}

TEST(TolerantReaderTest, LooseTimingLinesAreRead) {
  struct Case {
    std::string_view timing;
    std::string_view cue;
  };
  // The digits after the separator are a decimal fraction, not a count of milliseconds: "1,5" is
  // 1500 ms, "1,75" is 1750 ms and "1,1234" comes to 1123 ms. With only two parts a time is
  // minutes and seconds. In 0:55:40.920, 55 minutes give 3300000 ms and 40.920 seconds give 40920
  // ms, together 3340920.
  const Case cases[] = {
      {"00:00:01,000 --> 00:00:05,000", "1000-5000:Text"},
      {"0:00:00,000 --> 0:00:05,000", "0-5000:Text"},
      {"00:00,000 --> 00:05,500", "0-5500:Text"},
      {"0:55:40.920 --> 0:55:42.100", "3340920-3342100:Text"},
      {"00:00:01,000 --> 00:00:04,000  X1:100 X2:600 Y1:10 Y2:50", "1000-4000:Text"},
      {"00:00:01,000 - > 00:00:04,000", "1000-4000:Text"},
      {"00:00:01,000->00:00:04,000", "1000-4000:Text"},
      {"  00:00:01,000   -- >   00:00:02,000  ", "1000-2000:Text"},
      {"00:00:01,5 --> 00:00:01,75", "1500-1750:Text"},
      {"00:00:01,1234 --> 00:00:02,9", "1123-2900:Text"},
      {"00:00:01:500 --> 00:00:02:000", "1500-2000:Text"},
      {"100:00:00,000 --> 100:00:01,000", "360000000-360001000:Text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.timing));
    const ReadResult result = Read("1\n" + std::string(c.timing) + "\nText\n");
    EXPECT_EQ(result.Form, SubtitleForm::kSrt);
    EXPECT_EQ(Cues(result), c.cue);
    // Loose spelling alone is no reason for a warning, because no cue was lost or altered.
    EXPECT_EQ(Warnings(result), "");
  }
}

TEST(TolerantReaderTest, BlocksAreFoundWithoutNumbersOrBlankLines) {
  struct Case {
    std::string name;
    std::string_view text;
    std::string_view cues;
  };
  // The timing line marks a cue, and a number is dropped only where it stands directly above one.
  // So "2" vanishes even without a blank line before it, while "101", followed by a blank line and
  // the next number, stays as a row. An arrow is not enough to make a timing line: "9:00 -> 17:00"
  // remains text. In the markup case &amp; is decoded, but &eacute; is kept as written.
  const Case cases[] = {
      {"missing numbers", "00:00:01,000 --> 00:00:02,000\nA\n\n00:00:03,000 --> 00:00:04,000\nB\n",
       "1000-2000:A / 3000-4000:B"},
      {"wrong numbers", "7\n00:00:01,000 --> 00:00:02,000\nA\n\n7\n00:00:03,000 --> 00:00:04,000\nB",
       "1000-2000:A / 3000-4000:B"},
      {"no blank line between blocks",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
       "1000-2000:A / 3000-4000:B"},
      {"blank line inside a cue",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n\nB\n\n\n2\n00:00:03,000 --> 00:00:04,000\nC\n",
       "1000-2000:A|B / 3000-4000:C"},
      {"a number as the last row",
       "1\n00:00:01,000 --> 00:00:02,000\nRoom\n101\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
       "1000-2000:Room|101 / 3000-4000:B"},
      {"many rows", "1\n00:00:01,000 --> 00:00:02,000\nr1\nr2\nr3\nr4\nr5\n", "1000-2000:r1|r2|r3|r4|r5"},
      {"lone CR ends", "1\r00:00:01,000 --> 00:00:02,000\rA\r\r2\r00:00:03,000 --> 00:00:04,000\rB\r",
       "1000-2000:A / 3000-4000:B"},
      {"a row that looks like times", "1\n00:00:01,000 --> 00:00:02,000\nOpen\n9:00 -> 17:00\n",
       "1000-2000:Open|9:00 -> 17:00"},
      {"markup", "1\n00:00:01,000 --> 00:00:02,000\n<i>Je pr&eacute;sente</i> &amp; <b>moi</b>\n",
       "1000-2000:Je pr&eacute;sente & moi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = Read(c.text);
    EXPECT_EQ(Cues(result), c.cues);
    EXPECT_EQ(Warnings(result), "");
  }
}

TEST(TolerantReaderTest, TextRowsAndSourceLinesAreFilled) {
  // The byte order mark is a literal of its own because a hex escape takes in all hex digits that
  // follow: written together, the "1" of the cue number would become part of the last escape.
  const ReadResult result = Read(
      "\xEF\xBB\xBF"
      "1\r\n00:00:01,000 --> 00:00:02,000\r\n{\\an8}<i>one</i>\r\ntwo\r\nthree\r\nfour\r\n\r\n"
      "00:00:03,000 --> 00:00:04,000\r\nlast\r\n");
  ASSERT_EQ(result.Lines.size(), 2u);
  const TSubtitleLine& first = result.Lines[0];
  EXPECT_EQ(first.Text1(), "one");
  EXPECT_EQ(first.Text2(), "two");
  EXPECT_EQ(first.Text3(), "three");
  EXPECT_EQ(first.SourceLine, 2);  // the timing line, as the exact reader names it
  ASSERT_EQ(first.Blocks.size(), 1u);
  // The {\an8} code is taken out of the text and kept as the block's alignment.
  EXPECT_EQ(first.Blocks[0].Alignment, 8);
  // Text1 to Text3 reach only the first three rows, so the fourth can be seen only in the block.
  EXPECT_EQ(first.Blocks[0].Rows.size(), 4u);
  EXPECT_EQ(first.Blocks[0].Rows[0], (TStyledRow{{"one", kStyleItalic}}));
  EXPECT_EQ(result.Lines[1].SourceLine, 8);
  EXPECT_EQ(result.Lines[1].Text2(), "");
}

TEST(TolerantReaderTest, SkippedAndChangedCuesAreReportedWithTheirLines) {
  struct Case {
    std::string name;
    std::string_view text;
    std::string_view cues;
    std::string_view warning;
  };
  // Most cases put a good cue beside the bad one, to show that the skipped cue's text goes with it
  // and is not added to its neighbour: after "negative end" the good cue is still just "B". The
  // limit of 596 hours comes from signed 32-bit milliseconds, which end at 2147483647, while 999
  // hours are 3596400000. The cue that is out of order is kept and only moved, so its warning
  // speaks of sorting, not skipping.
  const Case cases[] = {
      {"negative start", "1\n-0:00:04,567 --> 0:00:05,000\nA\n\n2\n00:00:06,000 --> 00:00:07,000\nB\n",
       "6000-7000:B", "film.srt:2: a negative time; subtitle skipped\n"},
      {"negative end", "1\n00:00:06,000 --> 00:00:07,000\nB\n\n2\n0:00:04,567 --> -0:00:05,000\nA\n",
       "6000-7000:B", "film.srt:6: a negative time; subtitle skipped\n"},
      {"damaged timing", "1\n00:00:0l,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
       "3000-4000:B",
       "film.srt:2: unreadable timing line \"00:00:0l,000 --> 00:00:02,000\"; subtitle skipped\n"},
      {"ends before it starts",
       "1\n00:00:05,000 --> 00:00:04,000\nA\n\n2\n00:00:06,000 --> 00:00:07,000\nB\n", "6000-7000:B",
       "film.srt:2: the subtitle ends before it starts; skipped\n"},
      {"no text", "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n", "3000-4000:B",
       "film.srt:2: a subtitle without text; skipped\n"},
      {"only markup",
       "1\n00:00:01,000 --> 00:00:02,000\n<i></i>{\\an8}\n\n2\n00:00:06,000 --> 00:00:07,000\nB\n",
       "6000-7000:B", "film.srt:2: a subtitle without text; skipped\n"},
      {"text before the first cue", "Created by nobody\n\n1\n00:00:01,000 --> 00:00:02,000\nA\n",
       "1000-2000:A", "film.srt:1: text before the first subtitle ignored\n"},
      {"beyond 32 bits", "1\n00:00:06,000 --> 00:00:07,000\nB\n\n2\n999:00:00,000 --> 999:00:01,000\nA\n",
       "6000-7000:B", "film.srt:6: a time beyond 596 hours; subtitle skipped\n"},
      {"out of order", "1\n00:00:05,000 --> 00:00:06,000\nB\n\n2\n00:00:01,000 --> 00:00:02,000\nA\n",
       "1000-2000:A / 5000-6000:B",
       "film.srt:6: the subtitle starts before the one above it; all sorted by start time\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = Read(c.text);
    EXPECT_EQ(Cues(result), c.cues);
    EXPECT_EQ(Warnings(result), c.warning);
    // Warnings alone do not refuse a file as long as one cue is left.
    EXPECT_EQ(result.Refusal, "");
  }
  // Nothing left to convert: the file is refused, and the warnings still say why.
  const ReadResult nothing = Read("1\n00:00:0a,000 --> 00:00:02,000\nx\n");
  EXPECT_EQ(nothing.Refusal, "\"film.srt\" holds no subtitle that can be read.");
  EXPECT_EQ(nothing.Warnings.size(), 1u);
}

TEST(TolerantReaderTest, FrameFormRateLineIsNeverACue) {
  struct Case {
    std::string name;
    std::string_view text;
    double fps;
    std::string_view cues;
    std::string_view warnings;
  };
  // The first cases pass 30 as the conversion's rate so that it differs from the 25 in the file:
  // frame 25 gives 1000 ms only if the rate line wins, and would give 833 ms at 30. Times are
  // rounded to the nearest millisecond: at 23.976, frame 1 is 41.7 ms and becomes 42, and frame
  // 100 is 4170.8 ms and becomes 4171. With the tiny rate, frame 0 is still 0 ms, so that cue
  // stays although it starts and ends at the same time.
  const Case cases[] = {
      {"{1}{1}25.000", "{1}{1}25.000\n{25}{50}A|B\n", 30, "1000-2000:A|B", ""},
      {"{0}{0}25.0", "{0}{0}25.0\r\n{25}{50}A\r\n", 30, "1000-2000:A", ""},
      {"{1}{1}25 and blank lines", "\n{1}{1}25\n\n{25}{50}A\n\n\n", 30, "1000-2000:A", ""},
      {"no rate line", "{25}{50}A\n{100}{125}B\n", 25, "1000-2000:A / 4000-5000:B",
       "film.srt:1: no frame-rate line such as {1}{1}25.000; frames are counted at the conversion's 25.000 "
       "frames per second\n"},
      {"23.976", "{1}{1}23.976\n{1}{100}A\n", 25, "42-4171:A", ""},
      {"control codes", "{1}{1}25\n{25}{50}{y:i}A|{Y:b}B\n", 25, "1000-2000:A|B", ""},
      {"a rate so small no time fits", "{1}{1}0.0000001\n{0}{0}A\n{25}{50}B\n", 25, "0-0:A",
       "film.srt:3: a time beyond 596 hours; subtitle skipped\n"},
      {"bad lines", "{1}{1}25\n{25}{50}A\nnot a line\n{75}{}no end\n", 25, "1000-2000:A",
       "film.srt:3: not a frame-based subtitle line; skipped\nfilm.srt:4: a subtitle without an end frame; "
       "skipped\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = Read(c.text, c.fps);
    EXPECT_EQ(result.Form, SubtitleForm::kFrame);
    EXPECT_EQ(result.Refusal, "");
    EXPECT_EQ(Cues(result), c.cues);
    EXPECT_EQ(Warnings(result), c.warnings);
  }
  // The upper-case {Y:b} holds for the whole cue and the lower-case {y:i} for its own row only, so
  // A is bold and italic while B is just bold.
  const ReadResult styled = Read("{1}{1}25\n{25}{50}{Y:b}{y:i}A|B\n");
  EXPECT_EQ(styled.Lines.at(0).Blocks.at(0).Rows,
            (std::vector<TStyledRow>{{{"A", kStyleItalic | kStyleBold}}, {{"B", kStyleBold}}}));

  // Without a rate in the file or the settings nothing can be timed.
  const ReadResult refused = Read("{25}{50}A\n", 0);
  EXPECT_EQ(refused.Refusal, kMissingFpsMessage);
}

TEST(TolerantReaderTest, WebVttCuesWithSettingsAndSpans) {
  // The header lines, the NOTE and STYLE blocks and the cue name "intro" are passed over without a
  // warning; only the stray text at the end earns one. The time inside the third cue is dropped
  // and does not split it.
  const ReadResult result = Read(
      "WEBVTT - a film\nKind: captions\n\nNOTE a comment\nover two lines\n\nSTYLE\n::cue { color: red }\n\n"
      "intro\n00:01.000 --> 00:04.000 line:0 align:start\n<v Bob>Hi <c.loud>there</c></v>\n<i>you</i>\n\n"
      "00:00:05.000 --> 00:00:06.000 line:-1 align:end\n&lt;two&gt;\n\n"
      "00:07.000 --> 00:08.000\nthree <00:07.500>later\n\nstray text\n");
  EXPECT_EQ(result.Form, SubtitleForm::kWebVtt);
  // The second cue shows that entities are decoded after the tags are removed: in the other order
  // "&lt;two&gt;" would turn into a tag and disappear.
  EXPECT_EQ(Cues(result), "1000-4000:Hi there|you / 5000-6000:<two> / 7000-8000:three later");
  ASSERT_EQ(result.Lines.size(), 3u);
  // Alignments are numbered like a numeric keypad: line:0 with align:start is top left, 7, and
  // line:-1 with align:end is bottom right, 3. A cue without settings keeps 0.
  EXPECT_EQ(result.Lines[0].Blocks[0].Alignment, 7);
  EXPECT_EQ(result.Lines[0].SourceLine, 10);
  EXPECT_EQ(result.Lines[1].Blocks[0].Alignment, 3);
  EXPECT_EQ(result.Lines[2].Blocks.at(0).Alignment, 0);
  EXPECT_EQ(Warnings(result), "film.srt:21: text without a timing line; skipped\n");
}

TEST(TolerantReaderTest, OtherFormsAreNamedInTheRefusal) {
  struct Case {
    std::string name;
    std::string_view text;
    SubtitleForm form;
  };
  // The last case gives its length because the data begins with zero bytes: made from the bare
  // literal, the view would end at the first of them and be empty.
  const Case cases[] = {
      {"MPL2", "[10][20]Hello\n[30][40]World\n", SubtitleForm::kMpl2},
      {"SubViewer header", "[INFORMATION]\n[TITLE]x\n[END INFORMATION]\n", SubtitleForm::kSubViewer},
      {"SubViewer times", "00:00:01.00,00:00:04.00\nHello\n", SubtitleForm::kSubViewer},
      {"ASS", "\xEF\xBB\xBF[Script Info]\nScriptType: v4.00+\n", SubtitleForm::kSsa},
      {"SAMI", "<SAMI>\n<BODY>\n", SubtitleForm::kSami},
      {"TTML", "<?xml version=\"1.0\"?>\n<tt>\n", SubtitleForm::kTtml},
      {"VobSub pictures", std::string_view("\x00\x00\x01\xBA\x44\x00", 6), SubtitleForm::kVobSubPictures},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = Read(c.text);
    EXPECT_EQ(result.Form, c.form);
    EXPECT_TRUE(result.Lines.empty());
    // The refusal starts with the plain message and then adds the form and the file, so callers
    // can still recognise it by its beginning.
    EXPECT_TRUE(result.Refusal.starts_with(kUnsupportedFormatMessage)) << result.Refusal;
    EXPECT_NE(result.Refusal.find(FormName(c.form)), std::string::npos) << result.Refusal;
    EXPECT_NE(result.Refusal.find("film.srt"), std::string::npos) << result.Refusal;
  }
  // Text that is no subtitle at all keeps the plain message.
  EXPECT_EQ(Read("Dear reader,\nthis is a letter.\n").Refusal, kUnsupportedFormatMessage);
  // An empty file is refused with exactly the plain message, without a form or a file name.
  EXPECT_EQ(Read("").Refusal, kUnsupportedFormatMessage);
}

// Loads real files through LoadTolerant, where the tests above hand bytes to the reader. The file
// writer, the directory and the feedback that collects messages come from the base fixture.
class TolerantLoadTest : public SubtitleFileTest {
 protected:
  TSubtitle LoadTolerantFile(const std::string& name, std::string_view bytes, bool strict = false) {
    ReadOptions options;
    options.Fps = 25;
    options.Strict = strict;
    TSubtitle subtitle;
    // Stored before the load, so the path is still known when a strict load throws and no subtitle
    // is returned.
    path_ = Write(name, bytes);
    LoadTolerant(subtitle, path_, options, feedback_);
    return subtitle;
  }
  std::string path_;
};

TEST_F(TolerantLoadTest, FormComesFromTheContentNotTheName) {
  const TSubtitle srt_as_sub = LoadTolerantFile("film.sub", "1\n00:00:01,000 --> 00:00:02,000\nA\n");
  EXPECT_TRUE(srt_as_sub.Loaded());
  ASSERT_EQ(srt_as_sub.Count(), 1);
  EXPECT_EQ(srt_as_sub.GetLine(1).Text1(), "A");
  EXPECT_EQ(srt_as_sub.Placement(), LinePlacement::kBlocks);
  // This also prepares the count below: the messages are not cleared between the two loads, so the
  // single one found later must come from the second.
  EXPECT_TRUE(feedback_.messages.empty());

  const TSubtitle mpl2_as_srt = LoadTolerantFile("film.srt", "[10][20]Hello\n");
  EXPECT_FALSE(mpl2_as_srt.Loaded());
  ASSERT_EQ(feedback_.messages.size(), 1u);
  EXPECT_NE(feedback_.messages[0].find("MPL2"), std::string::npos);
}

TEST_F(TolerantLoadTest, WarningsAreShownOnceOrRaisedWhenStrict) {
  constexpr std::string_view kText =
      "1\n-0:00:01,000 --> 0:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n";
  const TSubtitle loose = LoadTolerantFile("film.srt", kText);
  EXPECT_TRUE(loose.Loaded());
  ASSERT_EQ(loose.Count(), 1);
  EXPECT_EQ(loose.GetLine(1).Text1(), "B");
  ASSERT_EQ(feedback_.messages.size(), 1u);
  EXPECT_EQ(feedback_.messages[0], path_ + ":2: a negative time; subtitle skipped");

  // Without this the message of the loose load would still be there, and the last check could not
  // show that a strict load adds none.
  feedback_.messages.clear();
  try {
    LoadTolerantFile("film.srt", kText, true);
    FAIL() << "no error";
  } catch (const InputError& e) {
    // The strict error has the same text as the warning shown by the loose load, with path and
    // line.
    EXPECT_EQ(std::string(e.what()), path_ + ":2: a negative time; subtitle skipped");
  }
  EXPECT_TRUE(feedback_.messages.empty());
}

TEST_F(TolerantLoadTest, UnreadableOrHugeFilesAreErrors) {
  TSubtitle subtitle;
  EXPECT_THROW(LoadTolerant(subtitle, (dir_ / "none.srt").string(), {}, feedback_), FileError);
  // A directory exists but cannot be read as a file, so it gives the same error type as a missing
  // one.
  EXPECT_THROW(LoadTolerant(subtitle, dir_.string(), {}, feedback_), FileError);
  // A file of 65 MB, made sparse so that the test writes almost nothing.
  const std::string huge = Write("huge.srt", "1\n00:00:01,000 --> 00:00:02,000\nA\n");
  // 65 << 20 is 68157440 bytes; the added part reads as zeros.
  std::filesystem::resize_file(huge, std::uintmax_t{65} << 20);
  EXPECT_THROW(LoadTolerant(subtitle, huge, {}, feedback_), InputError);
  // The same object went through all three failed loads, and none of them may leave it marked as
  // loaded.
  EXPECT_FALSE(subtitle.Loaded());
}

}  // namespace
}  // namespace quilldeck
