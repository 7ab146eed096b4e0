#include "render/text_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "job/conversion_settings.h"
#include "render_test_support.h"
#include "support/whole_row_engine.h"

namespace quilldeck {
namespace {

using test::Font;
using test::SharedEngine;

TEST(TextEngineFont, PointsBecomeEmPixelsAt96Dpi) {
  struct Case {
    int points;
    int em;
  } const cases[] = {{20, 27}, {12, 16}, {10, 13}, {9, 12}, {15, 20}, {3, 4}, {0, 27}, {-20, 27}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    SharedEngine().SelectFont(Font("Arial", c.points));
    EXPECT_EQ(SharedEngine().Face().EmPixels, c.em);
  }
}

TEST(TextEngineFont, FamiliesResolveThroughFontconfig) {
  struct Case {
    const char* name;
    int style;
    const char* family;
  } const cases[] = {
      {"Arial", 0, "Liberation Sans"},
      {"Times New Roman", 0, "Liberation Serif"},
      {"Arial", kStyleBold, "Liberation Sans"},
      {"DejaVu Sans", 0, "DejaVu Sans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedEngine().SelectFont(Font(c.name, 20, c.style));
    EXPECT_EQ(SharedEngine().Face().Family, c.family);
    // Liberation and DejaVu ship real bold faces: nothing is made up.
    EXPECT_FALSE(SharedEngine().Face().SyntheticBold);
  }
}

TEST(TextEngineFont, UnknownFamilyAndSizeZeroFallBackWithoutError) {
  // The settings file's defaults for missing keys: name "0", size 0.
  ASSERT_NO_THROW(SharedEngine().SelectFont(Font("0", 0)));
  EXPECT_FALSE(SharedEngine().Face().Family.empty());
  EXPECT_EQ(SharedEngine().Face().EmPixels, 27);
  EXPECT_GT(SharedEngine().Measure("Rethymno").Width, 0);
}

// Glyphs looked up while one font was selected never serve another: each row measures and covers the
// same pixels after any earlier selection as in an engine that only ever had its own font. Six families
// in four styles open more faces than the engine keeps, so the second pass reopens faces it dropped.
TEST(TextEngineMeasure, AFontChangeLeavesNothingOfTheEarlierFont) {
  const std::string row = "Quiet fox, lazy dog \xCE\x9A\xCF\x81\xCE\xAE\xCF\x84\xCE\xB7";
  const char* const families[] = {"DejaVu Sans",  "Arial",           "Courier New",
                                  "DejaVu Serif", "Times New Roman", "DejaVu Sans Mono"};
  const int styles[] = {0, kStyleBold, kStyleItalic, kStyleBold | kStyleItalic};
  const auto coverage = [&](TextEngine& engine) {
    BitMask mask;
    engine.RowCoverage(row, 10, 20, {0, 0, 720, 576}, 2, mask);
    std::vector<bool> pixels;
    const PixelRect& area = mask.Area();
    for (int y = area.Top; y < area.Bottom; ++y) {
      for (int x = area.Left; x < area.Right; ++x) pixels.push_back(mask.Test(x, y));
    }
    return std::make_pair(area.Left, pixels);
  };
  TextEngine changing;
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* family : families) {
      for (const int style : styles) {
        SCOPED_TRACE(testing::Message() << family << " style " << style << " pass " << pass);
        TextEngine fresh;
        fresh.SelectFont(Font(family, 24, style));
        changing.SelectFont(Font(family, 24, style));
        EXPECT_EQ(changing.Measure(row).Width, fresh.Measure(row).Width);
        EXPECT_EQ(changing.Face().Family, fresh.Face().Family);
        EXPECT_TRUE(coverage(changing) == coverage(fresh));
      }
    }
  }
}

// The engine remembers only the rows laid out last; a row laid out again after many others measures and
// covers the same pixels as the first time.
TEST(TextEngineMeasure, RowsLaidOutAgainAfterManyOthersAreTheSame) {
  TextEngine engine;
  engine.SelectFont(Font("Arial", 24, 0));
  const auto pixels = [&](const std::string& row) {
    BitMask mask;
    engine.RowCoverage(row, 5, 30, {0, 0, 720, 576}, 2, mask);
    std::vector<bool> bits;
    const PixelRect& area = mask.Area();
    for (int y = area.Top; y < area.Bottom; ++y) {
      for (int x = area.Left; x < area.Right; ++x) bits.push_back(mask.Test(x, y));
    }
    return std::make_pair(area.Left, bits);
  };
  std::vector<std::string> rows;
  for (int i = 0; i < 1000; ++i) rows.push_back("Line " + std::to_string(i * 7919) + " of the film, Wyatt");
  std::vector<int> widths;
  std::vector<std::pair<int, std::vector<bool>>> covered;
  for (const std::string& row : rows) {
    widths.push_back(engine.Measure(row).Width);
    covered.push_back(pixels(row));
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i]);
    EXPECT_EQ(engine.Measure(rows[i]).Width, widths[i]);
    EXPECT_TRUE(pixels(rows[i]) == covered[i]);
  }
}

// Rows shaped a word at a time, where the font allows it, cover exactly the pixels of the same rows
// shaped whole, and measure as wide from their words' advances alone (MeasuringOnly): in fonts that
// kern against the space (Liberation Sans) and in those that do not, with synthetic bold, with runs of
// spaces, spaces at either end, words that recur with other neighbours, Greek and Cyrillic, a mark after
// a space, digits alone (no script of their own), and rows that cannot be shaped by words (characters
// of a fallback face, right-to-left text).
TEST(TextEngineMeasure, WordAtATimeShapingDrawsAsWholeRows) {
  const std::vector<std::string> rows = {
      "AVAST Ye, To Tea. \"Yes\" - Wave away, LT Ty AT VA",
      " A T Y  V W  Y . , A",
      "  leading and trailing  ",
      "Tea Tea  Tea   Tea",
      "A",
      " ",
      "Y ",
      " Y",
      "office affluent fjord ffi flat",
      "\xCE\x9A\xCF\x81\xCE\xAE\xCF\x84\xCE\xB7 \xCE\x91 \xCE\xA4\xCE\xBF",
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\x93 \xD0\xA2\xD0\xB0",
      "e \xCC\x81 mark after a space",
      "1 11 111 / 2020 - 2021",
      "L' Y, P. F, r. \"A\" 'T'",
      "Hi \xE6\x88\x91\xE4\xBB\xAC there",
      "shalom \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D end"};
  // Bandal has no bold face: its bold is synthetic.
  const char* const fonts[] = {"Arial", "DejaVu Sans", "Times New Roman", "Nimbus Sans",
                               "C059",  "URW Gothic",  "Bandal",          "Courier New"};
  for (const char* name : fonts) {
    for (int style : {0, kStyleBold | kStyleItalic}) {
      TextEngine words, measured;
      test::WholeRowEngine whole;
      words.SelectFont(Font(name, 30, style));
      whole.SelectFont(Font(name, 30, style));
      measured.SelectFont(Font(name, 30, style));
      measured.SetMeasuringOnly(true);
      for (int pass = 0; pass < 2; ++pass) {  // the second pass takes every word from the cache
        for (const std::string& row : rows) {
          SCOPED_TRACE(testing::Message() << name << " style " << style << " \"" << row << "\"");
          const int width = whole.Measure(row).Width;
          ASSERT_EQ(words.Measure(row).Width, width);
          ASSERT_EQ(measured.Measure(row).Width, width);
          const PixelRect clip{-2000, -2000, 4000, 4000};
          BitMask from_words, from_whole;
          words.RowCoverage(row, 3, 5, clip, 0, from_words);
          whole.RowCoverage(row, 3, 5, clip, 0, from_whole);
          ASSERT_EQ(from_words.Area().Left, from_whole.Area().Left);
          ASSERT_EQ(from_words.Area().Right, from_whole.Area().Right);
          ASSERT_EQ(from_words.Area().Top, from_whole.Area().Top);
          ASSERT_EQ(from_words.Area().Bottom, from_whole.Area().Bottom);
          for (int y = 0; y < from_words.Area().Height(); ++y) {
            for (int k = 0; k < from_words.WordsPerRow(); ++k)
              ASSERT_EQ(from_words.Row(y)[k], from_whole.Row(y)[k]);
          }
        }
      }
    }
  }
}

TEST(TextEngineMeasure, EmptyRowIsZeroAndEveryOtherRowHasTheFullLineHeight) {
  for (const char* name : {"Arial", "Times New Roman", "DejaVu Sans"}) {
    SCOPED_TRACE(name);
    SharedEngine().SelectFont(Font(name, 20));
    const SelectedFace& face = SharedEngine().Face();
    const TextExtent empty = SharedEngine().Measure("");
    EXPECT_EQ(empty.Width, 0);
    EXPECT_EQ(empty.Height, 0);
    EXPECT_GE(face.Ascent + face.Descent, face.EmPixels);
    for (const char* row : {"x", "Ágy", "    ", "Crete Hellas", "\xff\xfe broken \xc3"}) {
      SCOPED_TRACE(row);
      const TextExtent e = SharedEngine().Measure(row);
      EXPECT_EQ(e.Height, face.Ascent + face.Descent);
      EXPECT_GT(e.Width, 0);
    }
    // A longer row is wider.
    EXPECT_GT(SharedEngine().Measure("Crete Hellas").Width, SharedEngine().Measure("Crete").Width);
  }
}

// The set of pixels a row covers at (x, y), from DrawText, over a picture of the given size.
BitMask DrawnPixels(const std::string& text, int x, int y, int width = 720, int height = 200) {
  constexpr Pixel kInk = 0xFF123456u;
  TLinePicture picture = test::FilledPicture(width, height, 0);
  SharedEngine().DrawText(picture, x, y, text, kInk);
  return test::PixelsOf(picture, kInk);
}

TEST(TextEngineDraw, WholePixelShiftsMoveExactlyTheSamePixels) {
  const std::string text = "Wavy Ágy, fjord!";
  for (int style : {0, kStyleBold | kStyleItalic, kStyleUnderline | kStyleStrikeOut}) {
    SCOPED_TRACE(style);
    SharedEngine().SelectFont(Font("Arial", 20, style));
    const BitMask base = DrawnPixels(text, 40, 50);
    struct Shift {
      int dx, dy;
    } const shifts[] = {{1, 0}, {0, 1}, {7, -3}, {-13, 21}, {64, 9}};
    for (const Shift& s : shifts) {
      SCOPED_TRACE(testing::Message() << s.dx << "," << s.dy);
      const BitMask moved = DrawnPixels(text, 40 + s.dx, 50 + s.dy);
      int covered = 0;
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 720; ++x) {
          ASSERT_EQ(base.Test(x, y), moved.Test(x + s.dx, y + s.dy)) << x << "," << y;
          covered += base.Test(x, y);
        }
      }
      EXPECT_GT(covered, 0);
    }
  }
}

TEST(TextEngineDraw, CoverageMaskHoldsTheDrawnPixelsAndClips) {
  SharedEngine().SelectFont(Font("Times New Roman", 28, kStyleUnderline));
  const std::string text = "Quill, deck";
  struct Case {
    const char* name;
    int x, y;
  } const cases[] = {
      {"inside", 30, 40}, {"over the left and top edges", -25, -12}, {"over the right edge", 640, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BitMask drawn = DrawnPixels(text, c.x, c.y);
    BitMask mask;
    SharedEngine().RowCoverage(text, c.x, c.y, {0, 0, 720, 200}, 3, mask);
    // The margin is clear and the area stays within the clip plus the margin.
    EXPECT_GE(mask.Area().Left, -3);
    EXPECT_LE(mask.Area().Right, 723);
    for (int y = mask.Area().Top; y < mask.Area().Bottom; ++y) {
      for (int x = mask.Area().Left; x < mask.Area().Right; ++x) {
        ASSERT_EQ(mask.Test(x, y), drawn.Test(x, y)) << x << "," << y;
      }
    }
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 720; ++x) {
        if (drawn.Test(x, y)) ASSERT_TRUE(mask.Area().Grown(-3).Contains(x, y)) << x << "," << y;
      }
    }
  }
}

TEST(TextEngineDraw, BoldIsWiderAndItalicLeansRight) {
  // DejaVu Serif has no italic face in fonts-dejavu-core: there the slant is made up.
  for (const char* name : {"Arial", "DejaVu Serif"}) {
    SCOPED_TRACE(name);
    SharedEngine().SelectFont(Font(name, 30));
    const PixelRect plain = SharedEngine().InkBox("l");
    const int plain_width = SharedEngine().Measure("Hello").Width;
    SharedEngine().SelectFont(Font(name, 30, kStyleBold));
    EXPECT_GT(SharedEngine().Measure("Hello").Width, plain_width);
    EXPECT_GT(SharedEngine().InkBox("l").Width(), plain.Width());

    // The stems of an "H" lean: its top row starts further right than its bottom row.
    SharedEngine().SelectFont(Font(name, 30, kStyleItalic));
    const PixelRect ink = SharedEngine().InkBox("H");
    const BitMask h = DrawnPixels("H", 50, 20);
    auto first_x = [&](int row) {
      for (int x = 0; x < 720; ++x) {
        if (h.Test(x, 20 + row)) return x;
      }
      return -1;
    };
    EXPECT_GT(first_x(ink.Top), first_x(ink.Bottom - 1) + 2);
  }
}

TEST(TextEngineDraw, UnderlineBelowAndStrikeOutAboveTheBaselineSpanTheAdvance) {
  for (const char* name : {"Arial", "Times New Roman", "DejaVu Sans"}) {
    SCOPED_TRACE(name);
    SharedEngine().SelectFont(Font(name, 20, kStyleUnderline));
    const int ascent = SharedEngine().Face().Ascent;
    // A row of blanks has no glyph pixels: what it covers is the underline alone.
    const TextExtent blanks = SharedEngine().Measure("      ");
    PixelRect line = SharedEngine().InkBox("      ");
    EXPECT_EQ(line.Left, 0);
    EXPECT_EQ(line.Right, blanks.Width);
    EXPECT_GE(line.Top, ascent);
    EXPECT_LE(line.Bottom, blanks.Height);
    EXPECT_GE(line.Height(), 1);

    SharedEngine().SelectFont(Font(name, 20, kStyleStrikeOut));
    line = SharedEngine().InkBox("      ");
    EXPECT_EQ(line.Right, blanks.Width);
    EXPECT_LE(line.Bottom, ascent);
    EXPECT_GT(line.Top, 0);
  }
}

TEST(TextEngineBidi, HebrewRowComesOutInVisualOrder) {
  SharedEngine().SelectFont(Font("DejaVu Sans", 24));
  const std::string logical = "שלום";
  // The same letters typed in display order, held left to right by LEFT-TO-RIGHT OVERRIDE (U+202D) ...
  // U+202C: the letters reversed, final mem first.
  const std::string displayed =
      "\u202D"
      "םולש"
      "\u202C";
  // ... and the logical text forced into logical order, which is what skipping the bidi step gives.
  const std::string undone =
      "\u202D"
      "שלום"
      "\u202C";
  const BitMask want = DrawnPixels(displayed, 100, 20);
  const BitMask got = DrawnPixels(logical, 100, 20);
  const BitMask wrong = DrawnPixels(undone, 100, 20);
  bool equal = true, differs_from_wrong = false;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 720; ++x) {
      equal = equal && want.Test(x, y) == got.Test(x, y);
      differs_from_wrong = differs_from_wrong || want.Test(x, y) != wrong.Test(x, y);
    }
  }
  EXPECT_TRUE(equal);
  EXPECT_TRUE(differs_from_wrong);
  // Left-to-right text around it keeps its place: Latin first, then the Hebrew word reversed.
  const BitMask mixed = DrawnPixels("ok " + logical, 100, 20);
  const int ok_width = SharedEngine().Measure("ok ").Width;
  const BitMask mixed_want = DrawnPixels(displayed, 100 + ok_width, 20);
  for (int y = 0; y < 200; ++y) {
    for (int x = 100 + ok_width; x < 720; ++x)
      ASSERT_EQ(mixed.Test(x, y), mixed_want.Test(x, y)) << x << "," << y;
  }
}

}  // namespace
}  // namespace quilldeck
