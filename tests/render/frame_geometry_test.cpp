/*
 * Checks two pieces of frame arithmetic without drawing anything: the frame height that a frame
 * rate text stands for, and the places of two text rows and their band. Row sizes are plain
 * numbers here, so a failure points at the arithmetic and not at a font. Each table case makes one
 * PlaceLine call and compares the six layout values it gives.
 */
#include "render/frame_geometry.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quilldeck {
namespace {

TEST(FrameHeightForFps, OnlyTheExactPalTextGivesTheTallFrame) {
  EXPECT_EQ(FrameHeightForFps("25.000"), 576);
  // The match is on the text, not on the number: "25" and " 25.000" would parse to the same rate
  // and still give 480.
  for (std::string_view fps : {"23.976", "24.000", "29.970", "30.000", "", "25", "25.0", " 25.000"}) {
    SCOPED_TRACE(fps);
    EXPECT_EQ(FrameHeightForFps(fps), 480);
  }
}

// The inputs stand in the order PlaceLine takes them; want lists Row1X, Row1Y, Row2X, Row2Y,
// BandTop, BandHeight.
struct PlaceCase {
  const char* name;
  int h;
  std::string_view align;
  int offset, offset_or, w1, h1, w2, h2;
  TLineLayout want;
};

TEST(PlaceLine, Table) {
  // In the first case row 1 starts at 360 - 200 / 2 = 260. Row 2 lies 34 below it, 30 for the
  // height and 4 for the gap, and the band is 34 + 30 + 6 = 70 high.
  const PlaceCase cases[] = {
      {"worked PAL example", 576, "center", 30, -4, 200, 30, 151, 30, {260, 476, 285, 510, 476, 70}},
      {"NTSC 31-row font: odd Row1Y moves the band up",
       480,
       "center",
       30,
       -4,
       100,
       31,
       0,
       0,
       {310, 379, 360, 383, 378, 41}},
      {"odd Row1Y keeps the band height",
       576,
       "center",
       31,
       -4,
       10,
       30,
       10,
       30,
       {355, 475, 355, 509, 474, 70}},
      {"empty second row", 576, "center", 30, -4, 200, 30, 0, 0, {260, 476, 360, 480, 476, 40}},
      // The band reaches the bottom of the only row, not the 40 rows two rows would give.
      {"empty first row", 576, "center", 30, -4, 0, 0, 200, 30, {360, 506, 260, 540, 506, 64}},
      // One row with an overlap above 6: H1 - OffsetOr + 6 = 26 would cut the row's last 4 rows.
      {"one row, overlap 10", 576, "center", 30, 10, 200, 30, 0, 0, {260, 476, 360, 466, 476, 30}},
      {"one row, overlap 10, odd top", 576, "center", 31, 10, 200, 30, 0, 0, {260, 475, 360, 465, 474, 31}},
      {"both rows empty", 576, "center", 30, 10, 0, 0, 0, 0, {360, 506, 360, 496, 506, -4}},
      {"overlapping rows", 576, "center", 30, 10, 100, 30, 100, 30, {310, 476, 310, 496, 476, 56}},
      {"center drops the half pixel left",
       576,
       "center",
       30,
       -4,
       101,
       30,
       99,
       30,
       {310, 476, 311, 510, 476, 70}},
      {"left", 576, "left", 30, -4, 699, 30, 3, 30, {4, 476, 4, 510, 476, 70}},
      {"right with odd widths", 576, "right", 30, -4, 699, 30, 151, 30, {17, 476, 565, 510, 476, 70}},
      {"unknown align is center", 576, "middle", 30, -4, 200, 30, 151, 30, {260, 476, 285, 510, 476, 70}},
      {"no align entry is center", 576, "", 30, -4, 200, 30, 151, 30, {260, 476, 285, 510, 476, 70}},
      {"raised above the top edge, odd",
       576,
       "center",
       520,
       -14,
       10,
       27,
       10,
       27,
       {355, -11, 355, 30, -12, 74}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TLineLayout got = PlaceLine(c.h, c.align, c.offset, c.offset_or, c.w1, c.h1, c.w2, c.h2);
    EXPECT_EQ(got.Row1X, c.want.Row1X);
    EXPECT_EQ(got.Row1Y, c.want.Row1Y);
    EXPECT_EQ(got.Row2X, c.want.Row2X);
    EXPECT_EQ(got.Row2Y, c.want.Row2Y);
    EXPECT_EQ(got.BandTop, c.want.BandTop);
    EXPECT_EQ(got.BandHeight, c.want.BandHeight);
    // Also holds above the frame: a top of -11 must go up to -12, since -10 would leave the row's
    // first line outside the band.
    EXPECT_EQ(got.BandTop % 2, 0);
  }
}

}  // namespace
}  // namespace quilldeck
