// The high-definition drawing: a drawn line's coverage (smooth edges, text inside its outline, scaled and
// placed with the frame) as properties, not shapes.
#include "render/hd_renderer.h"

#include <gtest/gtest.h>

#include <set>

#include "render_test_support.h"

namespace quilldeck {
namespace {

TSubtitleLine Line(std::string text1, std::string text2 = {}) {
  return PlainLine(1000, 2000, {std::move(text1), std::move(text2)});
}

TEST(HdRenderer, SmoothTextInsideItsOutline) {
  THdRenderer renderer(1920, 1080);
  PlacedPicture picture;
  renderer.Render(test::SharedRenderer(), Line("Smooth edges", "at 1080 lines"), LinePlacement::kTwoRows,
                  test::RenderSettings(), picture);
  ASSERT_EQ(picture.Blocks.size(), 1u);
  const PictureBlock& b = picture.Blocks[0];
  EXPECT_GE(b.X, 0);
  EXPECT_LE(b.X + b.Width, 1920);
  EXPECT_LE(b.Y + b.Height, 1080);
  EXPECT_GT(b.Y, 540);  // the bottom of the frame
  // Centred on the frame's middle column.
  EXPECT_NEAR(b.X + b.Width / 2.0, 960, 8);
  std::set<int> fill_levels, body_levels;
  int outline_only = 0;
  for (size_t i = 0; i < b.Body.size(); ++i) {
    ASSERT_LE(b.Fill[i], b.Body[i]) << i;
    fill_levels.insert(b.Fill[i]);
    body_levels.insert(b.Body[i]);
    outline_only += b.Fill[i] == 0 && b.Body[i] == 255;
  }
  // Antialiased: the edges take many levels between clear and full.
  EXPECT_GE(fill_levels.size(), 12u);
  EXPECT_GE(body_levels.size(), 12u);
  EXPECT_GT(outline_only, 1000);
}

TEST(HdRenderer, SizesScaleWithTheFrameHeight) {
  PlacedPicture small, large;
  THdRenderer dvd(720, 576);
  THdRenderer hd(1920, 1080);
  const TSubtitleLine line = Line("Scaled with the frame");
  dvd.Render(test::SharedRenderer(), line, LinePlacement::kTwoRows, test::RenderSettings(), small);
  hd.Render(test::SharedRenderer(), line, LinePlacement::kTwoRows, test::RenderSettings(), large);
  ASSERT_EQ(small.Blocks.size(), 1u);
  ASSERT_EQ(large.Blocks.size(), 1u);
  const double scale = 1080.0 / 576;
  EXPECT_NEAR(large.Blocks[0].Width, small.Blocks[0].Width * scale, small.Blocks[0].Width * scale * 0.06);
  EXPECT_NEAR(large.Blocks[0].Height, small.Blocks[0].Height * scale, 4);
  // The distance from the bottom edge scales too.
  const int small_gap = 576 - (small.Blocks[0].Y + small.Blocks[0].Height);
  const int large_gap = 1080 - (large.Blocks[0].Y + large.Blocks[0].Height);
  EXPECT_NEAR(large_gap, small_gap * scale, 3);
}

TEST(HdRenderer, BlankLinesDrawNothing) {
  THdRenderer renderer(1920, 1080);
  PlacedPicture picture;
  renderer.Render(test::SharedRenderer(), Line(" ", ""), LinePlacement::kTwoRows, test::RenderSettings(),
                  picture);
  EXPECT_TRUE(picture.Blocks.empty());
}

}  // namespace
}  // namespace quilldeck
