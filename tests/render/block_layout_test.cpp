/*
 * Turns hand-built subtitle lines into placed rows and then into pixels, and checks both stages
 * against each other. The layout cases call LayOutBlocks and compare row positions with sums made
 * from the settings or with what PlaceLine and LayOutLine give for the same rows. The
 * CheckLineLayout cases tie a warning or refusal to whether RenderSubtitleLine then draws or
 * throws. The drawing cases look at finished pixels, finding the text by its exact colour. The
 * cases share one renderer from the test support, while settings, lines and layouts are made
 * afresh in each.
 */
#include "render/block_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "job/errors.h"
#include "job/run_flags.h"
#include "render/frame_geometry.h"
#include "render/line_renderer.h"
#include "render/width_check.h"
#include "render_test_support.h"
#include "support/repeated_drawing.h"

namespace quilldeck {
namespace {

using test::RenderSettings;
using test::SharedEngine;
using test::SharedRenderer;

// Frame height in pixel rows, given to every direct layout call here; the expected positions below
// also count on a frame 720 pixels wide.
constexpr int kPal = 576;

// Each string becomes a row of one span with style 0. Alignment 0 means none was given, which has
// to place the block like 2, at the bottom centre.
TTextBlock Block(std::vector<std::string> rows, int alignment = 0) {
  TTextBlock block;
  block.Alignment = alignment;
  // Moves out of the by-value parameter, so a caller that passes a named vector keeps its own
  // strings.
  for (std::string& row : rows) block.Rows.push_back({TTextSpan{std::move(row), 0}});
  return block;
}

TSubtitleLine LineOf(std::vector<TTextBlock> blocks) {
  TSubtitleLine line;
  line.Blocks = std::move(blocks);
  return line;
}

// Joins the pieces in stored order, not by X: in a right-to-left row the first piece stands
// rightmost, yet its text still comes first here.
std::string RowText(const TBlockLayout& layout, const TPlacedRow& row) {
  std::string text;
  for (const TRowPiece& piece : layout.PiecesOf(row)) text += piece.Text;
  return text;
}

// The layout's pieces point into the line: it must outlive them.
TBlockLayout LayOut(TSubtitleLine&& line, const ConversionSettings& s) = delete;
// A mismatch is reported but does not stop the case, and the layout comes back anyway, so callers
// assert the row count before they index Rows. A two-argument call with a temporary line picks the
// deleted overload and does not compile.
TBlockLayout LayOut(const TSubtitleLine& line, const ConversionSettings& s,
                    LayoutProblem want = LayoutProblem::kNone) {
  TBlockLayout layout;
  const TLayoutCheck check = LayOutBlocks(SharedRenderer(), line, s, kPal, layout);
  EXPECT_EQ(check.Problem, want) << check.Row;
  return layout;
}

// Eighty characters with single blanks between the words, so rows broken between words give the
// same text again when joined with one blank.
constexpr const char* kLongRow =
    "This is an ordinary subtitle row that runs on far too long for the frame to hold";

// Rows are stacked upward from the bottom: adding rows above must not move the last two.
TEST(LayOutBlocks, AFourRowCueHasFourRowsAndItsLastTwoSitWherePlaceLinePutsTwo) {
  ConversionSettings s = RenderSettings();
  const TSubtitleLine line = LineOf({Block({"One", "Two", "Three", "Four"})});
  const TBlockLayout layout = LayOut(line, s);
  ASSERT_EQ(layout.Rows.size(), 4u);
  const int h = layout.Rows[0].Height;
  // OffsetOr is an overlap, so a positive value draws rows closer: height 30 with overlap 10 gives
  // a step of 20.
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(layout.Rows[i].Y - layout.Rows[i - 1].Y, h - s.OffsetOr);
  // Only the Y values of this result are read, so the two 10s need not match the real row widths.
  const TLineLayout two = PlaceLine(kPal, "center", s.Offset, s.OffsetOr, 10, h, 10, h);
  EXPECT_EQ(layout.Rows[2].Y, two.Row1Y);
  EXPECT_EQ(layout.Rows[3].Y, two.Row2Y);
  // The band starts on an even row and holds every row.
  EXPECT_EQ(layout.BandTop % 2, 0);
  // The band is half open: BandTop + BandHeight is the first row below it and may equal the bottom
  // edge of the last text row.
  EXPECT_LE(layout.BandTop, layout.Rows[0].Y);
  EXPECT_GE(layout.BandTop + layout.BandHeight, layout.Rows[3].Y + h);
}

// The numbers follow a numeric keypad: 1 to 3 along the bottom, 4 to 6 in the middle, 7 to 9 along
// the top.
TEST(LayOutBlocks, TheKeypadAlignmentPlacesEachBlock) {
  const ConversionSettings s = RenderSettings();
  struct Case {
    int alignment;
    enum { kBottom, kMiddle, kTop } zone;
    enum { kLeft, kCentre, kRight } side;
  } const cases[] = {
      {1, Case::kBottom, Case::kLeft},   {2, Case::kBottom, Case::kCentre}, {3, Case::kBottom, Case::kRight},
      {4, Case::kMiddle, Case::kLeft},   {5, Case::kMiddle, Case::kCentre}, {6, Case::kMiddle, Case::kRight},
      {7, Case::kTop, Case::kLeft},      {8, Case::kTop, Case::kCentre},    {9, Case::kTop, Case::kRight},
      {0, Case::kBottom, Case::kCentre},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    const TSubtitleLine line = LineOf({Block({"Placed here"}, c.alignment)});
    const TBlockLayout layout = LayOut(line, s);
    ASSERT_EQ(layout.Rows.size(), 1u);
    const TPlacedRow& row = layout.Rows[0];
    switch (c.zone) {
      case Case::kBottom:
        // Forty rows stay free below the text and Offset raises it further: height 30 with Offset
        // 0 gives 576 - 30 - 40 = 506.
        EXPECT_EQ(row.Y, kPal - row.Height - 40 - s.Offset);
        break;
      case Case::kMiddle:
        // The offset plays no part in the middle zone: height 30 gives (576 - 30) / 2 = 273.
        EXPECT_EQ(row.Y, (kPal - row.Height) / 2);
        break;
      case Case::kTop:
        EXPECT_EQ(row.Y, 40 + s.Offset);  // the offset counts from the top edge
        EXPECT_LT(row.Y + row.Height, kPal / 2);
        break;
    }
    // The sides keep a margin of 4 pixels. The halving drops a remainder: a row 101 wide stands at
    // 360 - 50 = 310 when centred and at 720 - 101 - 4 = 615 on the right.
    const int want_x = c.side == Case::kLeft    ? 4
                       : c.side == Case::kRight ? 720 - row.Width - 4
                                                : 360 - row.Width / 2;
    EXPECT_EQ(row.X, want_x);
  }
}

TEST(LayOutBlocks, BlocksAtTopAndBottomKeepTheirPlacesAndTheBandHoldsBoth) {
  const ConversionSettings s = RenderSettings();
  const TSubtitleLine line = LineOf({Block({"A sign"}, 8), Block({"Speech"}, 2)});
  const TBlockLayout layout = LayOut(line, s);
  ASSERT_EQ(layout.Rows.size(), 2u);
  // Rows are told apart by their text, so the case does not depend on the order in which the
  // layout stores the two blocks.
  const TPlacedRow& bottom = RowText(layout, layout.Rows[0]) == "Speech" ? layout.Rows[0] : layout.Rows[1];
  const TPlacedRow& top = RowText(layout, layout.Rows[0]) == "Speech" ? layout.Rows[1] : layout.Rows[0];
  EXPECT_LT(top.Y, kPal / 2);
  EXPECT_GT(bottom.Y, kPal / 2);
  EXPECT_LE(layout.BandTop, top.Y);
  EXPECT_GE(layout.BandTop + layout.BandHeight, bottom.Y + bottom.Height);
}

// Both blocks have alignment 0 and meet at the bottom. The first stays on top, and the step
// between blocks is the same as between rows of one block.
TEST(LayOutBlocks, TwoBlocksAtTheSamePlaceAreStacked) {
  const ConversionSettings s = RenderSettings();
  const TSubtitleLine line = LineOf({Block({"First speaker"}), Block({"Second speaker"})});
  const TBlockLayout layout = LayOut(line, s);
  ASSERT_EQ(layout.Rows.size(), 2u);
  EXPECT_EQ(RowText(layout, layout.Rows[0]), "First speaker");
  EXPECT_EQ(layout.Rows[1].Y - layout.Rows[0].Y, layout.Rows[0].Height - s.OffsetOr);
}

TEST(LayOutBlocks, ARowTooWideIsWrappedIntoBalancedRowsOnlyWithWrappingOn) {
  ConversionSettings s = RenderSettings();
  const TSubtitleLine line = LineOf({Block({kLongRow})});
  s.WrapRows = false;
  TBlockLayout layout;
  // Called directly rather than through LayOut, because the check's Row has to be read: it carries
  // the whole text of the row that did not fit.
  TLayoutCheck check = LayOutBlocks(SharedRenderer(), line, s, kPal, layout);
  EXPECT_EQ(check.Problem, LayoutProblem::kRowTooWide);
  EXPECT_EQ(check.Row, kLongRow);

  s.WrapRows = true;
  layout = LayOut(line, s);
  ASSERT_EQ(layout.Rows.size(), 2u);
  // The blank at the break belongs to neither row, so exactly one has to be put back between them.
  EXPECT_EQ(RowText(layout, layout.Rows[0]) + " " + RowText(layout, layout.Rows[1]), kLongRow);
  for (const TPlacedRow& row : layout.Rows) EXPECT_LE(row.Width, kMaxRowWidth);
  // As even as the words allow, the lower row the longer.
  EXPECT_LE(layout.Rows[0].Width, layout.Rows[1].Width);
  // Rows break only between words here, so equal widths cannot be expected, just a limited
  // difference.
  EXPECT_LT(layout.Rows[1].Width - layout.Rows[0].Width, 120);
}

// The run lays every line out into the same layout: what a line leaves there (its pieces, wrapped or
// refused rows) must not show in the next one.
TEST(LayOutBlocks, ALayoutReusedFromLineToLineEqualsAFreshOne) {
  ConversionSettings s = RenderSettings();
  s.WrapRows = true;
  TSubtitleLine styled = LineOf({Block({"Short"})});
  styled.Blocks[0].Rows[0] = {{"An ", 0}, {"italic", kStyleItalic}, {" word", 0}};
  const TSubtitleLine plain = PlainLine(0, 0, {"First row", "Second row"});
  const TSubtitleLine wrapped = LineOf({Block({kLongRow}), Block({"At the top"}, 8)});
  const TSubtitleLine refused = LineOf({Block({"Fine", std::string(200, 'W')})});
  // Larger results come before smaller ones: wrapped leaves three rows, then plain needs two.
  // Later repeats follow other neighbours, so rows, pieces or styles left behind would show up.
  const TSubtitleLine* const lines[] = {&wrapped, &plain, &styled, &refused, &plain, &wrapped, &styled};

  // Flattens a layout into strings that can be compared and read in a failure, such as
  // "300,506,120|An /0@0": the row's X, Y and width, then each piece's text, style and X. The band
  // comes last.
  auto summary = [](const TBlockLayout& layout) {
    std::vector<std::string> out;
    for (const TPlacedRow& row : layout.Rows) {
      std::string text =
          std::to_string(row.X) + "," + std::to_string(row.Y) + "," + std::to_string(row.Width);
      for (const TRowPiece& piece : layout.PiecesOf(row)) {
        text +=
            "|" + std::string(piece.Text) + "/" + std::to_string(piece.Style) + "@" + std::to_string(piece.X);
      }
      out.push_back(text);
    }
    out.push_back(std::to_string(layout.BandTop) + "+" + std::to_string(layout.BandHeight));
    return out;
  };
  TBlockLayout reused;
  for (const TSubtitleLine* line : lines) {
    const TLayoutCheck check = LayOutBlocks(SharedRenderer(), *line, s, kPal, reused);
    // Declared inside the loop so that it starts empty for each line, unlike reused.
    TBlockLayout fresh;
    const TLayoutCheck fresh_check = LayOutBlocks(SharedRenderer(), *line, s, kPal, fresh);
    EXPECT_EQ(check.Problem, fresh_check.Problem);
    EXPECT_EQ(check.Row, fresh_check.Row);
    // For a line that was refused only the problem and its row text have to agree; the layout's
    // contents are compared after success alone.
    if (check.Problem == LayoutProblem::kNone) EXPECT_EQ(summary(reused), summary(fresh)) << line->Text1();
  }
}

TEST(LayOutBlocks, CutsAWordWiderThanTheFrameAndRefusesCuesTooTall) {
  ConversionSettings s = RenderSettings();
  s.WrapRows = true;
  const std::string word(60, 'W');
  TBlockLayout layout;
  const TSubtitleLine one_long_word = LineOf({Block({"short words and " + word})});
  TLayoutCheck check = LayOutBlocks(SharedRenderer(), one_long_word, s, kPal, layout);
  EXPECT_EQ(check.Problem, LayoutProblem::kNone);
  // The short words could break at blanks, but the run of W's has no such place, and the check
  // reports the harshest cut that was needed.
  EXPECT_EQ(check.Cut, WordCut::kInsideWord);

  // Wrapping stays on to show that it does not help against height. The check then gives the
  // number of rows, which the user's message needs.
  s.FontSize = 60;
  std::vector<std::string> rows(8, "Row");
  const TSubtitleLine eight_rows = LineOf({Block(rows)});
  check = LayOutBlocks(SharedRenderer(), eight_rows, s, kPal, layout);
  EXPECT_EQ(check.Problem, LayoutProblem::kTooTall);
  EXPECT_EQ(check.Rows, 8);
}

TEST(LayOutBlocks, WithWrappingOnAnExactReadersLineDrawsAllThreeRowsAndTwoWherePlaceLineDoes) {
  ConversionSettings s = RenderSettings();
  s.WrapRows = true;
  TSubtitleLine line = PlainLine(0, 0, {"First", "Second"});
  // Makes sure that this line really goes through block drawing once wrapping is on; otherwise the
  // comparison below would say nothing about what is drawn.
  ASSERT_TRUE(UsesBlockDrawing(line, LinePlacement::kTwoRows, s));
  TBlockLayout layout = LayOut(line, s);
  ASSERT_EQ(layout.Rows.size(), 2u);
  // The older two-row layout is the reference for both X and Y: a line that fits must not move
  // because wrapping was turned on.
  const TLineLayout two_rows = LayOutLine(SharedEngine(), "First", "Second", s, kPal);
  EXPECT_EQ(layout.Rows[0].X, two_rows.Row1X);
  EXPECT_EQ(layout.Rows[0].Y, two_rows.Row1Y);
  EXPECT_EQ(layout.Rows[1].X, two_rows.Row2X);
  EXPECT_EQ(layout.Rows[1].Y, two_rows.Row2Y);
  // Replacing the line leaves the earlier layout's pieces pointing at text that is gone, so that
  // layout is not read after this.
  line = PlainLine(0, 0, {"First", "Second", "Third"});
  EXPECT_EQ(LayOut(line, s).Rows.size(), 3u);
}

// An overlap larger than the rows themselves (a tiny font) stacks them upward; a large offset pushes a
// block past an edge. Either way every row stays inside the frame.
TEST(LayOutBlocks, RowsStayInsideTheFrameWhateverTheOverlapAndOffset) {
  // At size 1 with overlap 40 the step between rows is negative. With offset 520 a bottom row
  // would start at 576 - height - 40 - 520 = 16 - height, above the frame for any height over 16,
  // and a top row at 560 could run past the lower edge.
  for (const int size : {1, 20}) {
    for (const int overlap : {-14, 10, 40}) {
      for (const int offset : {-20, 520}) {
        for (const int alignment : {2, 5, 8}) {
          SCOPED_TRACE(testing::Message() << "size " << size << ", overlap " << overlap << ", offset "
                                          << offset << ", \\an" << alignment);
          ConversionSettings s = RenderSettings();
          s.FontSize = size;
          s.OffsetOr = overlap;
          s.Offset = offset;
          const TSubtitleLine line = LineOf({Block({"One", "Two", "Three", "Four"}, alignment)});
          const TBlockLayout layout = LayOut(line, s);
          // Rows are pushed back into the frame, never dropped to make them fit.
          ASSERT_EQ(layout.Rows.size(), 4u);
          for (const TPlacedRow& row : layout.Rows) {
            EXPECT_GE(row.Y, 0);
            EXPECT_LE(row.Y + row.Height, kPal);
            EXPECT_GE(row.Y, layout.BandTop);
            EXPECT_LE(row.Y + row.Height, layout.BandTop + layout.BandHeight);
          }
        }
      }
    }
  }
}

// Styled pieces of a row run in the row's direction: the first piece of a Hebrew row stands rightmost.
TEST(LayOutBlocks, PiecesOfARightToLeftRowRunFromTheRight) {
  const ConversionSettings s = RenderSettings();
  for (const bool hebrew : {false, true}) {
    SCOPED_TRACE(hebrew ? "Hebrew" : "Latin");
    TTextBlock block;
    // The blank is part of the first span, so the two widths add up to the row's width with no gap
    // to account for.
    block.Rows.push_back(
        {TTextSpan{hebrew ? "שלום " : "Hello ", 0}, TTextSpan{hebrew ? "עולם" : "world", kStyleItalic}});
    const TSubtitleLine line = LineOf({block});
    const TBlockLayout layout = LayOut(line, s);
    ASSERT_EQ(layout.Rows.size(), 1u);
    const std::span<const TRowPiece> pieces = layout.PiecesOf(layout.Rows[0]);
    ASSERT_EQ(pieces.size(), 2u);
    // Each piece is measured with the engine of its own style, since italic text need not be as
    // wide as upright. Only the size of the width counts, not its sign.
    const int first_width =
        std::abs(SharedRenderer().StyledEngine(s, pieces[0].Style).Measure(pieces[0].Text).Width);
    const int second_width =
        std::abs(SharedRenderer().StyledEngine(s, pieces[1].Style).Measure(pieces[1].Text).Width);
    // A piece's X counts from the row's left edge. With widths 60 and 50, the Latin pieces stand
    // at 0 and 60, the Hebrew ones at 50 and 0.
    if (hebrew) {
      EXPECT_EQ(pieces[1].X, 0);
      EXPECT_EQ(pieces[0].X, second_width);
    } else {
      EXPECT_EQ(pieces[0].X, 0);
      EXPECT_EQ(pieces[1].X, first_width);
    }
    EXPECT_EQ(layout.Rows[0].Width, first_width + second_width);
  }
}

// The width check and the renderer lay out the same way: what one refuses, the other cannot draw.
TEST(CheckLineLayout, RefusesWhatTheRunCannotDrawAndNamesTheLine) {
  struct Recorder final : UserFeedback {
    std::vector<std::string> messages;
    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  };
  ConversionSettings s = RenderSettings();
  s.FontSize = 60;
  TSubtitleLine line = LineOf({Block(std::vector<std::string>(8, "Row"))});
  line.SourceLine = 41;
  Recorder feedback;
  JobFlags flags;
  // The last argument is the subtitle's number as the message shows it; the line number in the
  // file comes from SourceLine.
  CheckLineLayout(SharedRenderer(), s, flags, feedback, line, LinePlacement::kBlocks, 7);
  // Despite its name the flag also goes down for a cue that is too tall.
  EXPECT_FALSE(flags.WidthCheckPassed);
  ASSERT_EQ(feedback.messages.size(), 1u);
  EXPECT_NE(feedback.messages[0].find("Subtitle 7 (line 41 of the file) has 8 rows"), std::string::npos);
  TLinePicture picture;
  EXPECT_THROW(RenderSubtitleLine(SharedRenderer(), line, LinePlacement::kBlocks, s, picture), InputError);

  s.FontSize = 20;
  s.WrapRows = true;
  line = LineOf({Block({kLongRow})});
  // The same flags are used again on purpose: a line that passes has to set the flag back to true
  // after the earlier refusal.
  CheckLineLayout(SharedRenderer(), s, flags, feedback, line, LinePlacement::kBlocks, 1);
  EXPECT_TRUE(flags.WidthCheckPassed);
  EXPECT_NO_THROW(RenderSubtitleLine(SharedRenderer(), line, LinePlacement::kBlocks, s, picture));
}

// With wrapping on nothing is refused for width: words joined by no-break spaces break at those spaces,
// and a word wider than the frame between grapheme clusters (a letter with its accent stays whole).
// Every row fits, no character is lost, and the width check says which line was broken.
TEST(CheckLineLayout, AWordWiderThanTheFrameIsBrokenWithAWarning) {
  const std::string nbsp = "\xC2\xA0";
  std::string joined;
  for (int i = 0; i < 12; ++i) joined += (i ? nbsp : "") + "together";
  std::string accented;  // "é" as e + combining acute, 70 times: one word
  for (int i = 0; i < 70; ++i) accented += "e\xCC\x81";
  // An empty first_row_ends_with matches any row, for the case whose first break is not pinned
  // down.
  struct Case {
    std::string name;
    std::string row;
    std::string_view warning;
    std::string_view first_row_ends_with;
  };
  const Case cases[] = {
      {"no-break spaces", joined, "broken at those spaces", "together"},
      {"one long word", std::string(90, 'W'), "broken inside", "W"},
      {"accents stay on their letters", accented, "broken inside", "e\xCC\x81"},
      {"a long word among short ones", "A " + std::string(90, 'm') + " B", "broken inside", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Recorder final : UserFeedback {
      std::string said;
      void ShowMessage(std::string_view text) override { said += std::string(text) + "\n"; }
    } feedback;
    // Font and size are fixed here because the words must be wider than the frame for a break to
    // be needed at all.
    ConversionSettings s = RenderSettings();
    s.FontName = "DejaVu Sans";
    s.FontSize = 40;
    s.SubtitleFileName = "movie.srt";
    TSubtitleLine line = LineOf({Block({c.row})});
    line.SourceLine = 13;
    JobFlags flags;
    CheckLineLayout(SharedRenderer(), s, flags, feedback, line, LinePlacement::kBlocks, 1);
    EXPECT_FALSE(flags.WidthCheckPassed) << "refused without wrapping";
    // Drops the refusal's text, so that the search for the prefix at position 0 below sees only
    // the message from the wrapping check.
    feedback.said.clear();

    s.WrapRows = true;
    CheckLineLayout(SharedRenderer(), s, flags, feedback, line, LinePlacement::kBlocks, 1);
    EXPECT_TRUE(flags.WidthCheckPassed);
    // rfind with position 0 matches only at the very start, so the message has to open with the
    // file name and line.
    EXPECT_EQ(feedback.said.rfind("movie.srt:13: ", 0), 0u) << feedback.said;
    EXPECT_NE(feedback.said.find(c.warning), std::string::npos) << feedback.said;

    const TBlockLayout layout = LayOut(line, s);
    ASSERT_GE(layout.Rows.size(), 2u);
    std::string all;
    for (const TPlacedRow& row : layout.Rows) {
      EXPECT_LE(row.Width, kMaxRowWidth);
      const std::string text = RowText(layout, row);
      // A row that begins with the combining accent would mean that a break had split a letter
      // from its accent.
      EXPECT_FALSE(text.starts_with("\xCC\x81")) << "a row starts with a lone accent";
      all += text;
    }
    EXPECT_TRUE(RowText(layout, layout.Rows[0]).ends_with(c.first_row_ends_with));
    std::string expected = c.row;  // the no-break spaces the rows broke at are not drawn
    // A no-break space is two bytes in UTF-8, hence the 2. Those still inside a row are removed
    // from the drawn text as well, which leaves the letters and their order to compare: twelve
    // times "together" must give 96 letters wherever the breaks fall.
    for (size_t at = expected.find(nbsp); at != std::string::npos; at = expected.find(nbsp))
      expected.erase(at, 2);
    std::string drawn = all;
    for (size_t at = drawn.find(nbsp); at != std::string::npos; at = drawn.find(nbsp)) drawn.erase(at, 2);
    std::erase(expected, ' ');
    std::erase(drawn, ' ');
    EXPECT_EQ(drawn, expected);
    TLinePicture picture;
    EXPECT_NO_THROW(RenderSubtitleLine(SharedRenderer(), line, LinePlacement::kBlocks, s, picture));
  }
}

// ---- drawing

TTextBlock StyledBlock(std::vector<TTextSpan> spans, int alignment = 0) {
  TTextBlock block;
  block.Alignment = alignment;
  block.Rows.push_back(std::move(spans));
  return block;
}

// Frame rows holding at least one text-colour pixel, grouped into runs of adjacent rows.
std::vector<std::pair<int, int>> TextRowRuns(const TLinePicture& picture, Pixel text) {
  // Each pair is half open, first row and one past the last: text in rows 5, 6, 7 and 9 gives {5,
  // 8} and {9, 10}. Only exact matches of the colour count, and one row without any ends a run.
  std::vector<std::pair<int, int>> runs;
  for (int y = 0; y < picture.Height; ++y) {
    const Pixel* row = picture.Row(y);
    if (std::find(row, row + picture.Width, text) == row + picture.Width) continue;
    if (!runs.empty() && runs.back().second == y) {
      runs.back().second = y + 1;
    } else {
      runs.emplace_back(y, y + 1);
    }
  }
  return runs;
}

// The picture the layers stand for.
TLinePicture PictureOf(const TLineLayers& layers) {
  // Pixels that no layer covers keep the background, so the whole picture is filled first.
  TLinePicture picture = test::FilledPicture(layers.Width, layers.Height, layers.Background);
  for (int y = 0; y < layers.Height; ++y) {
    // Layers are painted in index order, so where two of them cover a pixel the later one wins.
    for (int layer = 0; layer < TLineLayers::kLayers; ++layer) {
      const uint64_t* bits = layers.Row(y, static_cast<TLineLayers::Layer>(layer));
      // A null row means that the layer has nothing there.
      if (bits == nullptr) continue;
      for (int x = 0; x < layers.Width; ++x) {
        // The lowest bit of a word is its leftmost pixel: x = 70 is bit 6 of word 1.
        if ((bits[x / 64] >> (x % 64)) & 1) picture.Row(y)[x] = layers.Colors[layer];
      }
    }
  }
  return picture;
}

TEST(DrawBlocks, AFourRowCueShowsFourRowsOfTextInsideTheBand) {
  const ConversionSettings s = RenderSettings();
  const TLinePicture picture = [&] {
    TLinePicture p;
    RenderSubtitleLine(SharedRenderer(), LineOf({Block({"Hollow", "Hills", "Hold", "Light"})}),
                       LinePlacement::kBlocks, s, p);
    return p;
  }();
  const auto runs = TextRowRuns(picture, PixelFromColor(s.ColorText.Selected()));
  // Each word has tall letters that join its parts into one unbroken run, so four runs mean four
  // separate rows; a lone "i" would split at its dot.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_LE(picture.BandTop, runs.front().first);
  EXPECT_GE(picture.BandTop + picture.BandHeight, runs.back().second);
}

// An italic span leans: the text of its top rows lies further right than that of its bottom rows.
TEST(DrawBlocks, AnItalicSpanIsDrawnSlantedAndAnUprightOneIsNot) {
  const ConversionSettings s = RenderSettings();
  const Pixel text = PixelFromColor(s.ColorText.Selected());
  // Takes the mean x of the text near the top minus that near the bottom. Upright strokes give
  // about 0, and strokes leaning right give a positive number.
  auto lean = [&](int style) {
    TLinePicture picture;
    RenderSubtitleLine(SharedRenderer(), LineOf({StyledBlock({TTextSpan{"lllll", style}})}),
                       LinePlacement::kBlocks, s, picture);
    const auto runs = TextRowRuns(picture, text);
    EXPECT_EQ(runs.size(), 1u);
    auto mean_x = [&](int y) {
      long sum = 0, n = 0;
      for (int x = 0; x < picture.Width; ++x) {
        if (picture.Row(y)[x] == text) sum += x, ++n;
      }
      return n == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(n);
    };
    // Uses the second row from either end, leaving out the outermost ones: a run of {500, 520}
    // compares rows 501 and 518.
    return mean_x(runs[0].first + 1) - mean_x(runs[0].second - 2);
  };
  EXPECT_LT(std::abs(lean(0)), 1.0);
  EXPECT_GT(lean(kStyleItalic), 2.0);
}

// In a 16:9 frame a block's row is squeezed to 3/4 of its width as a whole (its styled pieces with it)
// and placed by that width: centred, it stays centred.
TEST(DrawBlocks, A16By9RowIsSqueezedAsAWholeAndStaysCentred) {
  ConversionSettings s = RenderSettings();
  const Pixel text = PixelFromColor(s.ColorText.Selected());
  const TSubtitleLine line =
      LineOf({StyledBlock({TTextSpan{"Hollow ", 0}, TTextSpan{"Hills", kStyleItalic}})});
  // Finds the outermost text columns. It changes the shared settings, so each call sets Anamorphic
  // itself. With no text at all right stays -1, below left, and the check on the wide picture
  // fails before its width is used as a divisor.
  auto columns = [&](bool anamorphic) {
    s.Anamorphic = anamorphic;
    TLinePicture picture;
    RenderSubtitleLine(SharedRenderer(), line, LinePlacement::kBlocks, s, picture);
    int left = picture.Width, right = -1;
    for (int y = 0; y < picture.Height; ++y) {
      for (int x = 0; x < picture.Width; ++x) {
        if (picture.Row(y)[x] == text) left = std::min(left, x), right = std::max(right, x);
      }
    }
    return std::pair{left, right};
  };
  const auto [wide_left, wide_right] = columns(false);
  const auto [left, right] = columns(true);
  ASSERT_GT(wide_right, wide_left);
  // Text from column 200 to 400 should shrink to about 225 to 375: 150 / 200 = 0.75, with the
  // middle still at 300. The tolerances allow for rounding to whole pixels.
  const double share = static_cast<double>(right - left) / (wide_right - wide_left);
  EXPECT_NEAR(share, 0.75, 0.03);
  EXPECT_NEAR((left + right) / 2.0, (wide_left + wide_right) / 2.0, 2.0);
}

// A row of several styles is one set of glyphs: the rings of one piece never paint over the text of the
// next. Dilation, the literal repeated drawing and the layer masks give the same pixels.
TEST(DrawBlocks, StyledPiecesRingsAndAllThreePathsAgree) {
  ConversionSettings s = RenderSettings();
  s.WrapRows = true;
  const TSubtitleLine line = LineOf({
      StyledBlock(
          {TTextSpan{"Upright, ", 0}, TTextSpan{"italic", kStyleItalic}, TTextSpan{" bold", kStyleBold},
           TTextSpan{" and struck", kStyleStrikeOut | kStyleUnderline},
           TTextSpan{" with a tail long enough to wrap the row in two", 0}},
          8),
      Block({"Below, in the ordinary place"}),
  });
  TLinePicture dilated, repeated;
  RenderSubtitleLine(SharedRenderer(), line, LinePlacement::kBlocks, s, dilated);
  test::RenderSubtitleLineRepeated(SharedRenderer(), line, LinePlacement::kBlocks, s, repeated);
  // Compared inside EXPECT_TRUE so that a failure does not print the pixel arrays.
  EXPECT_TRUE(dilated.Pixels == repeated.Pixels);
  TLineLayers layers;
  RenderSubtitleLayers(SharedRenderer(), line, LinePlacement::kBlocks, s, layers);
  EXPECT_TRUE(PictureOf(layers).Pixels == dilated.Pixels);
  EXPECT_EQ(layers.BandTop, dilated.BandTop);
  EXPECT_EQ(layers.BandHeight, dilated.BandHeight);
  // Two rows from the wrapped block at the top and one below: this proves that the styled row did
  // wrap, so the comparisons above covered that case.
  EXPECT_EQ(TextRowRuns(dilated, PixelFromColor(s.ColorText.Selected())).size(), 3u);
}

}  // namespace
}  // namespace quilldeck
