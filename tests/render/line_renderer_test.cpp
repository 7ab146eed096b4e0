/*
 * Checks drawn subtitle rows pixel by pixel: glyphs in the text colour, a thin antialias ring
 * around them and a wider outline ring outside that. The expected pixels come from independent
 * sources, either a brute-force distance search around the text engine's glyph mask or a slow
 * renderer that draws the rows repeatedly. Later tests cover odd input, the squeeze for 16:9
 * frames, and a band that must hold every inked row in both the picture and the layer masks. The
 * tests share one engine and one renderer, so a test selects its font again before it measures or
 * takes glyph masks.
 */
#include "render/line_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/frame_geometry.h"
#include "render_test_support.h"
#include "support/repeated_drawing.h"

namespace quilldeck {
namespace {

using test::SharedEngine;
using test::SharedRenderer;

// The key colour that fills a rendered frame wherever no row or ring was drawn.
const Pixel kBlue = PixelFromColor(kKeyBlue);

struct Colors {
  Pixel text, outline, antialias;
};
Colors ColorsOf(const ConversionSettings& s) {
  return {PixelFromColor(s.ColorText.Selected()), PixelFromColor(s.ColorOutline.Selected()),
          PixelFromColor(s.ColorAntialias.Selected())};
}

// Chebyshev distance from (x, y) to the nearest pixel of `glyphs`, up to `limit` (limit + 1 when none
// is that close).
int DistanceTo(const BitMask& glyphs, int x, int y, int limit) {
  // The square around (x, y) grows by one pixel on each side per step, so the first hit is at the
  // smallest distance. The scan also asks for points outside the frame when (x, y) is near an
  // edge.
  for (int d = 0; d <= limit; ++d) {
    for (int dy = -d; dy <= d; ++dy) {
      for (int dx = -d; dx <= d; ++dx) {
        if (glyphs.Test(x + dx, y + dy)) return d;
      }
    }
  }
  // For a caller that passes the ring's reach as the limit, this value means beyond the ring.
  return limit + 1;
}

// Checks the per-pixel rule of one row drawn over `before`: glyph pixels in the text colour, the ring
// within 1 in the antialias colour, the ring within R in the outline colour, the rest unchanged.
void ExpectRingRule(const TLinePicture& before, const TLinePicture& after, const BitMask& glyphs, int reach,
                    const Colors& c) {
  // Only pixels near the glyphs need the distance; the rest of the frame must be untouched.
  PixelRect ink;
  // Collects the bounding box of the glyph pixels. Rectangles are half-open, so a single pixel is
  // {x, y, x + 1, y + 1}.
  for (int y = 0; y < after.Height; ++y) {
    for (int x = 0; x < after.Width; ++x) {
      if (glyphs.Test(x, y)) ink = ink.United({x, y, x + 1, y + 1});
    }
  }
  // One pixel wider than the ring, so the first pixels beyond it are also judged by distance. The
  // limit keeps the test quick: at reach 4 a pixel with no glyph nearby costs 1 + 9 + 25 + 49 + 81
  // = 165 look-ups.
  const PixelRect near = ink.Grown(reach + 1);
  for (int y = 0; y < after.Height; ++y) {
    for (int x = 0; x < after.Width; ++x) {
      if (!near.Contains(x, y)) {
        // A failed ASSERT leaves only this helper, so the first wrong pixel is reported once and
        // the calling test goes on to its next case.
        ASSERT_EQ(after.Row(y)[x], before.Row(y)[x]) << "pixel " << x << "," << y << " far from the row";
        continue;
      }
      const int d = DistanceTo(glyphs, x, y, reach);
      // The order of the choices matters. With reach 4, distance 0 is text, 1 antialias, 2 to 4
      // outline and 5 background; with reach 1 the outline choice is never taken.
      const Pixel want = d == 0 ? c.text : d == 1 ? c.antialias : d <= reach ? c.outline : before.Row(y)[x];
      ASSERT_EQ(after.Row(y)[x], want) << "pixel " << x << "," << y << " at distance " << d;
    }
  }
}

// The glyph pixels of a row at (x, y) as the text engine draws them, over a whole picture.
BitMask GlyphPixels(const ConversionSettings& s, const std::string& text, int x, int y, int height) {
  // The engine keeps one selected font for all its users, so the font has to be set before the
  // coverage is asked for. It stays selected afterwards.
  SharedEngine().SelectFont(SubtitleFont(s));
  BitMask mask;
  SharedEngine().RowCoverage(text, x, y, {0, 0, kFrameWidth, height}, 0, mask);
  // The engine's mask has an area of its own, so its pixels are copied into a mask of the whole
  // frame that callers can index by frame position.
  BitMask whole;
  whole.Reset({0, 0, kFrameWidth, height});
  for (int py = mask.Area().Top; py < mask.Area().Bottom; ++py) {
    for (int px = mask.Area().Left; px < mask.Area().Right; ++px) {
      if (mask.Test(px, py)) whole.SetRect({px, py, px + 1, py + 1});
    }
  }
  return whole;
}

// The rows are placed by hand instead of by PlaceLine, which lets a case start a row outside the
// frame, as at (-9, -14).
TEST(DrawRows, RingsFollowTheSquareDistanceRuleOverABackground) {
  // A background of a colour none of the three has: every pixel beyond the rings must keep it.
  constexpr Pixel kBackground = 0xFF3C7A11u;
  struct Case {
    const char* name;
    int outline_index;  // in "2", "3", "4"
    int reach;
    int style;
    std::string text;
    int x, y;
  } const cases[] = {
      {"dot, R 2", 0, 2, 0, ".", 100, 100},
      {"dot, R 4", 2, 4, 0, ".", 100, 100},
      {"underlined blanks, R 4", 2, 4, kStyleUnderline, "     ", 300, 200},
      {"word, R 3", 1, 3, kStyleStrikeOut, "Quill", 50, 20},
      {"clipped at the top-left corner", 2, 4, kStyleUnderline, "Edge", -9, -14},
      {"clipped at the bottom-right corner", 0, 2, 0, "Edge", 690, 560},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionSettings s = test::RenderSettings();
    s.SelectOutlineWidth(c.outline_index);
    s.FontStyle = c.style;
    // Ties the index in the list of widths to the reach the case expects; without it a changed
    // list would show up only as wrong pixels.
    ASSERT_EQ(OutlineReach(s), c.reach);
    const TLinePicture before = test::FilledPicture(kFrameWidth, 576, kBackground);
    TLinePicture after = before;
    TLineLayout layout;
    layout.Row1X = c.x;
    layout.Row1Y = c.y;
    // The empty second text leaves a single row, so no other row's rings can cover the ones under
    // test.
    DrawRows(SharedRenderer(), after, c.text, "", layout, s);
    const BitMask glyphs = GlyphPixels(s, c.text, c.x, c.y, 576);
    ExpectRingRule(before, after, glyphs, c.reach, ColorsOf(s));
  }
}

// Underlined blanks have no ink but the line itself, a plain rectangle whose corners are known
// exactly.
TEST(DrawRows, UnderlineRingHasSquareCorners) {
  ConversionSettings s = test::RenderSettings();  // outline "4"
  s.FontStyle = kStyleUnderline;
  SharedEngine().SelectFont(SubtitleFont(s));
  // The ink box is relative to the row's origin, so it is shifted by the same (200, 100) that the
  // layout below uses.
  const PixelRect line = SharedEngine().InkBox("    ").Shifted(200, 100);
  ASSERT_FALSE(line.Empty());
  TLinePicture picture = test::FilledPicture(kFrameWidth, 576, kBlue);
  TLineLayout layout;
  layout.Row1X = 200;
  layout.Row1Y = 100;
  DrawRows(SharedRenderer(), picture, "    ", "", layout, s);
  const Colors c = ColorsOf(s);
  // Each corner of the ring: the outline reaches the diagonal pixel 4 away, the antialias ring the one
  // 1 away, and nothing lies 5 away.
  const int corners[][2] = {{line.Left, line.Top},
                            {line.Right - 1, line.Top},
                            {line.Left, line.Bottom - 1},
                            {line.Right - 1, line.Bottom - 1}};
  for (const auto& corner : corners) {
    // The signs point away from the line, so each step of (sx, sy) moves one pixel diagonally
    // outwards from the corner.
    const int sx = corner[0] == line.Left ? -1 : 1;
    const int sy = corner[1] == line.Top ? -1 : 1;
    SCOPED_TRACE(testing::Message() << sx << "," << sy);
    EXPECT_EQ(picture.Row(corner[1])[corner[0]], c.text);
    EXPECT_EQ(picture.Row(corner[1] + sy)[corner[0] + sx], c.antialias);
    EXPECT_EQ(picture.Row(corner[1] + 2 * sy)[corner[0] + 2 * sx], c.outline);
    // This pixel tells a square ring from a round one: (4, 4) is 4 away by the larger coordinate
    // but about 5.7 in a straight line, so a circle of radius 4 would miss it.
    EXPECT_EQ(picture.Row(corner[1] + 4 * sy)[corner[0] + 4 * sx], c.outline);
    EXPECT_EQ(picture.Row(corner[1] + 5 * sy)[corner[0] + 5 * sx], kBlue);
  }
}

TEST(DrawRows, NoOutlineEntryDrawsOnlyTheAntialiasRing) {
  ConversionSettings s = test::RenderSettings();
  // Index -1 selects no width. The reach is then 1, which leaves the antialias ring and no pixel
  // in the outline colour.
  s.SelectOutlineWidth(-1);
  EXPECT_EQ(OutlineReach(s), 1);
  const TLinePicture before = test::FilledPicture(kFrameWidth, 576, kBlue);
  TLinePicture after = before;
  TLineLayout layout;
  layout.Row1X = 40;
  layout.Row1Y = 40;
  DrawRows(SharedRenderer(), after, "Crete", "", layout, s);
  ExpectRingRule(before, after, GlyphPixels(s, "Crete", 40, 40, 576), 1, ColorsOf(s));
}

// The dilation path against literal repeated drawing, over rows, fonts, styles, outline widths and
// overlaps that make the rows collide, and rows that leave the frame.
TEST(RenderSubtitleLine, DilationMatchesRepeatedDrawing) {
  struct Case {
    const char* name;
    const char* font;
    int size;
    int style;
    int outline_index;
    int offset_or;
    int offset;
    int align;  // in "center", "left", "right"
    int fps;
    std::string text1, text2;
  } const cases[] = {
      {"Arial plain", "Arial", 20, 0, 0, -4, 30, 0, 2, "Rethymno", "Crete Hellas"},
      {"Arial bold, rows collide", "Arial", 20, kStyleBold, 1, 10, 30, 0, 2, "Tight gap jq", "yjgp below"},
      {"Arial italic", "Arial", 26, kStyleItalic, 2, -14, 30, 1, 3, "Slanted row", "and another"},
      {"Arial underline, overlap", "Arial", 20, kStyleUnderline, 2, 10, 30, 0, 2, "under gjpq", "Second"},
      {"Arial strike-out", "Arial", 20, kStyleStrikeOut, 0, -4, 30, 2, 2, "struck", "out"},
      {"Times plain", "Times New Roman", 24, 0, 1, -14, 30, 0, 2, "Serif row", "Ágy fjord"},
      {"Times bold italic", "Times New Roman", 22, kStyleBold | kStyleItalic, 2, 10, 0, 0, 4, "Both",
       "styles"},
      {"Times underline", "Times New Roman", 20, kStyleUnderline, 0, 10, 30, 2, 2, "gq ring", "hits row"},
      {"Times strike-out", "Times New Roman", 20, kStyleStrikeOut, 2, -4, 30, 1, 0, "a", ""},
      {"DejaVu plain", "DejaVu Sans", 20, 0, 2, -4, 30, 0, 2, "", "only second"},
      {"DejaVu bold", "DejaVu Sans", 20, kStyleBold, 0, 10, 30, 0, 2, "Bold pq", "gj bold"},
      {"DejaVu italic", "DejaVu Sans", 20, kStyleItalic, 1, -14, 30, 2, 2, "Oblique", "row"},
      {"DejaVu underline + strike", "DejaVu Sans", 20, kStyleUnderline | kStyleStrikeOut, 2, 10, 30, 0, 2,
       "lines", "lines too"},
      {"Hebrew", "DejaVu Sans", 24, 0, 2, -4, 30, 0, 2, "שלום עולם", "abc שלום"},
      {"raised past the top edge", "Arial", 72, kStyleUnderline, 2, 10, 520, 0, 2, "Top gq", "Second row"},
      {"second row past the bottom", "Arial", 48, 0, 2, -14, -20, 0, 3, "Low", "Lower gjpq"},
      {"right align, wide row", "Arial", 36, 0, 2, -4, 30, 2, 2,
       "A rather wide row that runs off the left edge of the frame", "x"},
      {"left align, past the right edge", "Times New Roman", 40, kStyleItalic, 1, -4, 30, 1, 2,
       "Another wide row that runs off the right edge of the frame", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionSettings s = test::RenderSettings();
    s.FontName = c.font;
    s.FontSize = c.size;
    s.FontStyle = c.style;
    s.SelectOutlineWidth(c.outline_index);
    s.SetOffsetOr(c.offset_or);
    s.SetOffset(c.offset);
    s.SelectAlign(c.align);
    s.SelectFps(c.fps);
    const TLinePicture fast = RenderSubtitleLine(SharedRenderer(), c.text1, c.text2, s);
    // The slow picture is the reference. Both calls get the same renderer and settings, so a
    // difference can come only from how the rings are made.
    const TLinePicture slow = test::RenderSubtitleLineRepeated(SharedRenderer(), c.text1, c.text2, s);
    // The height follows the frame rate text: 576 for "25.000", 480 for a text such as "29.970".
    ASSERT_EQ(fast.Height, FrameHeightForFps(s.FpsText()));
    ASSERT_EQ(fast.Width, kFrameWidth);
    EXPECT_EQ(fast.BandTop, slow.BandTop);
    EXPECT_EQ(fast.BandHeight, slow.BandHeight);
    const Colors colors = ColorsOf(s);
    int text_pixels = 0;
    for (size_t i = 0; i < fast.Pixels.size(); ++i) {
      // Pixels are stored row after row, so the remainder by the frame width is the column and the
      // quotient is the row.
      ASSERT_EQ(fast.Pixels[i], slow.Pixels[i]) << "pixel " << i % kFrameWidth << "," << i / kFrameWidth;
      const Pixel p = fast.Pixels[i];
      ASSERT_TRUE(p == kBlue || p == colors.text || p == colors.outline || p == colors.antialias);
      text_pixels += p == colors.text;
    }
    // Two empty frames would also match, so each case must leave some text visible, even those
    // whose rows run off the frame.
    EXPECT_GT(text_pixels, 0);
  }
}

TEST(RenderSubtitleLine, LaterRowRingsCoverTheFirstRowsText) {
  // Rows pulled 10 rows into each other: the second row's rings are painted over the first row's text.
  ConversionSettings s = test::RenderSettings();
  // For rows 30 high, row 1 at 476 ends at 506 while row 2 starts at 496, so the two share ten
  // lines.
  s.SetOffsetOr(10);
  const TLinePicture picture = RenderSubtitleLine(SharedRenderer(), "gjpqy", "HHHHH", s);
  SharedEngine().SelectFont(SubtitleFont(s));
  const TextExtent e1 = SharedEngine().Measure("gjpqy");
  const TextExtent e2 = SharedEngine().Measure("HHHHH");
  // Works out again where the renderer put the rows. The height, alignment and offsets written
  // here must agree with the settings used above, or the masks would not lie on the drawn text.
  const TLineLayout layout = PlaceLine(576, "center", 30, 10, e1.Width, e1.Height, e2.Width, e2.Height);
  const BitMask first = GlyphPixels(s, "gjpqy", layout.Row1X, layout.Row1Y, 576);
  const BitMask second = GlyphPixels(s, "HHHHH", layout.Row2X, layout.Row2Y, 576);
  const Colors c = ColorsOf(s);
  int covered = 0;
  for (int y = 0; y < 576; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      // Keeps only pixels of the first row's text that the second row's own text does not cover.
      // The distance below is therefore at least 1.
      if (!first.Test(x, y) || second.Test(x, y)) continue;
      const int d = DistanceTo(second, x, y, 4);
      // The limit 4 is the reach of the selected outline. A first-row pixel this close must show
      // the second row's ring colour and no longer the text colour.
      if (d <= 4) {
        EXPECT_EQ(picture.Row(y)[x], d == 1 ? c.antialias : c.outline);
        ++covered;
      }
    }
  }
  EXPECT_GT(covered, 0) << "the rows did not come close enough to test anything";
}

TEST(RenderSubtitleLine, ReusedPictureIsRedrawnFromScratch) {
  ConversionSettings s = test::RenderSettings();
  TLinePicture reused;
  RenderSubtitleLine(SharedRenderer(), "A first, long line of text", "with a second row", s, reused);
  // The second line is shorter and has one row, so anything left from the first, pixels or band,
  // would differ from the fresh picture.
  RenderSubtitleLine(SharedRenderer(), "Short", "", s, reused);
  const TLinePicture fresh = RenderSubtitleLine(SharedRenderer(), "Short", "", s);
  EXPECT_EQ(reused.Pixels, fresh.Pixels);
  EXPECT_EQ(reused.BandTop, fresh.BandTop);
  EXPECT_EQ(reused.BandHeight, fresh.BandHeight);

  // The band is the one of the frame geometry for the measured rows.
  SharedEngine().SelectFont(SubtitleFont(s));
  const TextExtent e = SharedEngine().Measure("Short");
  // An empty second row counts as width 0 and height 0.
  const TLineLayout layout = PlaceLine(576, "center", 30, -4, e.Width, e.Height, 0, 0);
  EXPECT_EQ(fresh.BandTop, layout.BandTop);
  EXPECT_EQ(fresh.BandHeight, layout.BandHeight);
}

}  // namespace
}  // namespace quilldeck

namespace quilldeck {
namespace {

// No shapes are compared, as the right picture for such input is not defined here. The call must
// not throw, and each pixel must have one of the four known colours.
TEST(RenderSubtitleLine, OddInputStillGivesAFourColourFrame) {
  struct Case {
    const char* name;
    const char* font;
    int size;
    std::string text1, text2;
  } const cases[] = {
      {"huge size", "Arial", 100000, "Big", "gj"},
      {"negative size", "Arial", -12, "minus", "size"},
      {"unknown font, size 0", "0", 0, "fallback", "face"},
      {"broken UTF-8 and controls", "Arial", 20, "\xff\xfe\x80 a\tb\x01", "\xe2\x82"},
      {"combining marks and a very long row", "DejaVu Sans", 20, std::string(5000, 'm') + "e\xcc\x81",
       "\xd7\xa9\xd6\xb8\xd7\x9c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionSettings s = test::RenderSettings();
    s.FontName = c.font;
    s.FontSize = c.size;
    TLinePicture picture;
    ASSERT_NO_THROW(RenderSubtitleLine(SharedRenderer(), c.text1, c.text2, s, picture));
    const Colors colors = ColorsOf(s);
    for (const Pixel p : picture.Pixels) {
      ASSERT_TRUE(p == kBlue || p == colors.text || p == colors.outline || p == colors.antialias);
    }
  }
}

// For a 16:9 frame the text is squeezed to about 3/4 of its width while its rings keep their width, and
// the row keeps its alignment.
TEST(RenderSubtitleLine, AnamorphicSqueezesTheTextButNotTheRings) {
  // Gives the bounding box of the pixels that have exactly this colour. Asked for the text colour,
  // it leaves the rings out, so widths are those of the text alone.
  const auto ink_of = [](const TLinePicture& p, Pixel color) {
    PixelRect ink;
    for (int y = 0; y < p.Height; ++y) {
      for (int x = 0; x < p.Width; ++x) {
        if (p.Row(y)[x] == color) ink = ink.United({x, y, x + 1, y + 1});
      }
    }
    return ink;
  };
  struct Case {
    const char* name;
    int align;  // center, left, right
    std::string text1, text2;
  } const cases[] = {
      {"centred two rows", 0, "The quick brown fox jumps", "over the lazy dog"},
      {"left, thin strokes", 1, "illicit lilt ||| iiii", ""},
      {"right", 2, "Wide WWW MMM", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionSettings s = test::RenderSettings();
    s.SelectAlign(c.align);
    const Colors colors = ColorsOf(s);
    const TLinePicture wide = RenderSubtitleLine(SharedRenderer(), c.text1, c.text2, s);
    // Only this flag changes between the two pictures, so any difference between them comes from
    // the squeeze.
    s.Anamorphic = true;
    const TLinePicture narrow = RenderSubtitleLine(SharedRenderer(), c.text1, c.text2, s);

    const PixelRect wide_ink = ink_of(wide, colors.text);
    const PixelRect narrow_ink = ink_of(narrow, colors.text);
    // Text ink 400 pixels wide must shrink to between 280 and 320. The cast keeps the division
    // from being done in integers, which would give 0.
    const double ratio = double(narrow_ink.Width()) / wide_ink.Width();
    EXPECT_GE(ratio, 0.70);
    EXPECT_LE(ratio, 0.80);
    // The squeeze is horizontal only: the text keeps its top and bottom lines, and the band keeps
    // its top.
    EXPECT_EQ(narrow_ink.Top, wide_ink.Top);
    EXPECT_EQ(narrow_ink.Bottom, wide_ink.Bottom);
    EXPECT_EQ(narrow.BandTop, wide.BandTop);
    const int wide_mid = (wide_ink.Left + wide_ink.Right) / 2,
              narrow_mid = (narrow_ink.Left + narrow_ink.Right) / 2;
    // Which point stays put depends on the alignment: the middle, the left edge or the right edge
    // of the ink.
    switch (c.align) {
      case 0:
        EXPECT_NEAR(narrow_mid, wide_mid, 2);
        break;
      case 1:
        EXPECT_NEAR(narrow_ink.Left, wide_ink.Left, 1);
        break;
      default:
        EXPECT_NEAR(narrow_ink.Right, wide_ink.Right, 2);
        break;
    }
    // The rings around the squeezed text follow the same distance rule as around unsqueezed text.
    const TLinePicture blue = test::FilledPicture(kFrameWidth, narrow.Height, kBlue);
    // The glyph mask is read back from the picture, because GlyphPixels would give the unsqueezed
    // shapes. Both rows form one mask, which works only while their rings stay apart: a later
    // row's outline over an earlier row's antialias ring would break the distance rule.
    ExpectRingRule(blue, narrow, test::PixelsOf(narrow, colors.text), OutlineReach(s), colors);
  }
}

}  // namespace
}  // namespace quilldeck

namespace quilldeck {
namespace {

// The frame rows of a picture that hold anything but the key colour.
std::vector<int> InkedRows(const TLinePicture& picture) {
  // Rows are added from top to bottom, so the list is sorted and its ends are the first and last
  // inked rows.
  std::vector<int> rows;
  for (int y = 0; y < picture.Height; ++y) {
    const Pixel* row = picture.Row(y);
    if (std::any_of(row, row + picture.Width, [](Pixel p) { return p != kBlue; })) rows.push_back(y);
  }
  return rows;
}

// The same for layer masks: rows with a bit set in any layer.
std::vector<int> InkedRows(const TLineLayers& layers) {
  std::vector<int> rows;
  // Rows are addressed by frame line, starting at Top and not at 0, so the numbers compare
  // directly with those taken from a picture.
  for (int y = layers.Top; y < layers.Top + layers.Rows; ++y) {
    for (int layer = 0; layer < TLineLayers::kLayers; ++layer) {
      const uint64_t* words = layers.Row(y, static_cast<TLineLayers::Layer>(layer));
      if (std::any_of(words, words + TLineLayers::kWordsPerRow, [](uint64_t w) { return w != 0; })) {
        rows.push_back(y);
        // A row with bits in several layers is listed once; a repeat would make the list differ
        // from the picture's.
        break;
      }
    }
  }
  return rows;
}

// With one row the overlap moves nothing, but the band the layout gives ends above the descenders'
// outline once the overlap passes the band's tail. Every inked row must stay in the band: overlap 6 and
// 10 keep the rows of overlap 0, in both forms (two rows, blocks) and both drawing paths.
TEST(RenderSubtitleLine, BandHoldsEveryInkedRowAtAnyOverlap) {
  struct Form {
    const char* name;
    TSubtitleLine line;
    LinePlacement placement;
    // False where the overlap really shifts a row, as in the forms with several rows or with only
    // the second one filled.
    bool stays;  // the overlap moves none of its inked rows
  };
  const TSubtitleLine one_row = PlainLine(0, 1000, {"quick jumpy yoga"});
  const TSubtitleLine second_row_only = PlainLine(0, 1000, {"", "quick jumpy yoga"});
  TSubtitleLine three_rows;
  three_rows.Blocks.push_back({{{{"Top row", 0}}, {{"middle", 0}}, {{"quick jumpy yoga", 0}}}, 0});
  TSubtitleLine at_the_top;
  at_the_top.Blocks.push_back({{{{"quick jumpy yoga", 0}}}, 8});
  const Form forms[] = {{"two rows", one_row, LinePlacement::kTwoRows, true},
                        {"second row only", second_row_only, LinePlacement::kTwoRows, false},
                        {"one block row", one_row, LinePlacement::kBlocks, true},
                        {"three block rows", three_rows, LinePlacement::kBlocks, false},
                        {"a block at the top", at_the_top, LinePlacement::kBlocks, true}};
  for (const Form& form : forms) {
    std::vector<int> overlap0_rows;
    // Overlap 0 must come first, since its rows are the reference for the other two. For a row 30
    // high, a band of height - overlap + 6 would be exactly 30 at overlap 6, but only 26 at
    // overlap 10.
    for (const int overlap : {0, 6, 10}) {
      SCOPED_TRACE(std::string(form.name) + ", overlap " + std::to_string(overlap));
      ConversionSettings s = test::RenderSettings();
      s.FontName = "DejaVu Sans";
      s.FontSize = 18;
      s.SelectOutlineWidth(0);  // "2"
      s.SetOffsetOr(overlap);
      TLinePicture picture;
      RenderSubtitleLine(test::SharedRenderer(), form.line, form.placement, s, picture);
      TLineLayers layers;
      RenderSubtitleLayers(test::SharedRenderer(), form.line, form.placement, s, layers);
      // The picture and the layers are made by separate calls, so their bands and inked rows must
      // be shown to agree.
      EXPECT_EQ(layers.BandTop, picture.BandTop);
      EXPECT_EQ(layers.BandHeight, picture.BandHeight);
      EXPECT_EQ(picture.BandTop % 2, 0);
      const std::vector<int> inked = InkedRows(picture);
      // Stops here when nothing was drawn, because front() and back() below need a list that is
      // not empty.
      ASSERT_FALSE(inked.empty());
      EXPECT_EQ(InkedRows(layers), inked);
      EXPECT_LE(picture.BandTop, inked.front());
      // The band's end is exclusive: with top 476 and height 30 the last line inside is 505, so
      // the sum must be greater than the last inked row.
      EXPECT_GT(picture.BandTop + picture.BandHeight, inked.back());
      if (overlap == 0) overlap0_rows = inked;
      if (form.stays) EXPECT_EQ(inked, overlap0_rows);
    }
  }
}

}  // namespace
}  // namespace quilldeck
