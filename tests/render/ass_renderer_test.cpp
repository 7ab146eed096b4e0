// libass as the second renderer: the timeline cut at every start and end with same-looking neighbours
// joined, overlapping events in one picture, placement by \an8 and \pos, the YCbCr matrix, and the
// effects a still picture cannot show counted once per file.
#include "render/ass_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "job/errors.h"

namespace quilldeck {
namespace {

// A script of two styles: white dialogue at the bottom, a bold yellow sign at the top (\an8 by its
// style), and the events given.
std::string Script(std::string_view events, std::string_view matrix = "TV.601") {
  return "[Script Info]\nScriptType: v4.00+\nPlayResX: 720\nPlayResY: 576\nYCbCr Matrix: " +
         std::string(matrix) +
         "\n\n[V4+ Styles]\n"
         "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
         "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
         "Alignment, MarginL, MarginR, MarginV, Encoding\n"
         "Style: Default,DejaVu "
         "Sans,36,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,1,"
         "2,20,20,30,1\n"
         "Style: Sign,DejaVu "
         "Sans,40,&H0000FFFF,&H000000FF,&H00400000,&H00000000,-1,0,0,0,100,100,0,0,1,3,0,8,"
         "20,20,30,1\n\n[Events]\n"
         "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n" +
         std::string(events);
}

// The rows and columns that pixels of `rgba` cover (as a paint of a fill), or nothing.
struct Box {
  int top = 1 << 20, bottom = -1, left = 1 << 20, right = -1;
};
Box BoxOf(const AssPicture& picture, AssRgba rgba) {
  Box box;
  for (size_t i = 0; i < picture.Pixels.size(); ++i) {
    const uint8_t pixel = picture.Pixels[i];
    if (pixel == kAssClear || (pixel & kAssEdge) || picture.Paints[pixel].Rgba != rgba) continue;
    const int y = picture.BandTop + static_cast<int>(i / picture.Width);
    const int x = static_cast<int>(i % picture.Width);
    box = {std::min(box.top, y), std::max(box.bottom, y), std::min(box.left, x), std::max(box.right, x)};
  }
  return box;
}

constexpr AssRgba kWhite = 0xFFFFFF00, kYellow = 0xFFFF0000;

TEST(AssRendererTest, OverlapsShareAPictureAndSameLooksJoin) {
  AssRenderer renderer(Script("Dialogue: 0,0:00:01.00,0:00:05.00,Default,,0,0,0,,White words\n"
                              "Dialogue: 0,0:00:02.00,0:00:04.00,Sign,,0,0,0,,SIGN\n"
                              "Dialogue: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,White words\n"
                              "Dialogue: 0,0:00:08.00,0:00:09.00,Default,,0,0,0,,Later\n"),
                       "film.ass", AssFrame{});
  const std::vector<AssPicture> pictures = renderer.RenderAll();
  ASSERT_EQ(pictures.size(), 4u);
  const std::pair<int64_t, int64_t> times[] = {{1000, 2000}, {2000, 4000}, {4000, 6000}, {8000, 9000}};
  for (size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(pictures[i].StartMs, times[i].first) << i;
    EXPECT_EQ(pictures[i].EndMs, times[i].second) << i;
    EXPECT_EQ(pictures[i].BandTop % 2, 0) << i;
  }
  // The sign at the top and the dialogue at the bottom, in one picture, each in its own colour.
  const Box sign = BoxOf(pictures[1], kYellow);
  const Box words = BoxOf(pictures[1], kWhite);
  EXPECT_LT(sign.bottom, 576 / 3);
  EXPECT_GT(words.top, 576 * 2 / 3);
  EXPECT_EQ(BoxOf(pictures[0], kYellow).bottom, -1);
  const auto has = [&](const AssPicture& p, AssRgba rgba, bool fill) {
    return std::find(p.Paints.begin(), p.Paints.end(), AssPaint{rgba, fill}) != p.Paints.end();
  };
  EXPECT_TRUE(has(pictures[1], 0x00004000, false));  // the sign's dark blue outline
  EXPECT_TRUE(has(pictures[1], 0x00000080, false));  // the dialogue's half-transparent shadow
}

TEST(AssRendererTest, PositionAndAlignmentOverridesPlaceTheText) {
  struct Case {
    const char* name;
    const char* text;
    int top_min, top_max, left_min, left_max;
  } const cases[] = {
      {"\\an7 at \\pos(100,300): top left corner there", "{\\an7\\pos(100,300)}Here", 296, 312, 98, 110},
      {"\\an8 of a dialogue style: at the top", "{\\an8}Top", 20, 50, 250, 360},
      {"the style's own place: at the bottom", "Bottom", 480, 560, 230, 330},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssRenderer renderer(
        Script(std::string("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,") + c.text + "\n"), "film.ass",
        AssFrame{});
    const std::vector<AssPicture> pictures = renderer.RenderAll();
    ASSERT_EQ(pictures.size(), 1u);
    const Box box = BoxOf(pictures[0], kWhite);
    EXPECT_GE(box.top, c.top_min);
    EXPECT_LE(box.top, c.top_max);
    EXPECT_GE(box.left, c.left_min);
    EXPECT_LE(box.left, c.left_max);
  }
}

TEST(AssRendererTest, Bt709ColoursAreShownAsOnBt601Video) {
  const std::string event = "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\c&H0000FF&}Red\n";
  AssRenderer as_601(Script(event), "a.ass", AssFrame{});
  AssRenderer as_709(Script(event, "TV.709"), "b.ass", AssFrame{});
  const AssPicture p601 = as_601.RenderAll().at(0);
  const AssPicture p709 = as_709.RenderAll().at(0);
  EXPECT_NE(BoxOf(p601, 0xFF000000).bottom, -1);
  // Pure red through the BT.709 matrix and back through BT.601.
  EXPECT_NE(BoxOf(p709, 0xE9000200).bottom, -1);
}

// The other way at a high-definition frame (BT.709 video): a script that says it was written for BT.601
// gets that matrix's look; one written for BT.709, or saying nothing, keeps its colours.
TEST(AssRendererTest, Bt601ColoursAreShownAsOnBt709VideoInAHighDefinitionFrame) {
  AssFrame frame;
  frame.Width = 1920;
  frame.Height = 1080;
  frame.Wide = true;
  const std::string event =
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\c&H0000FF&\\bord0\\shad0}Red\n";
  struct Case {
    const char* matrix;
    uint32_t red;  // opaque, 0xAARRGGBB
  };
  for (const Case& c : {Case{"TV.601", 0xFFFF1900u}, Case{"TV.709", 0xFFFF0000u}, Case{"", 0xFFFF0000u}}) {
    SCOPED_TRACE(c.matrix);
    AssRenderer renderer(Script(event, c.matrix), "red.ass", frame);
    PlacedPicture picture;
    renderer.RenderPlaced(1000, 2000, picture);
    ASSERT_FALSE(picture.Blocks.empty());
    const auto& rgba = picture.Blocks.back().Rgba;
    EXPECT_GT(std::count(rgba.begin(), rgba.end(), c.red), 100);
  }
}

TEST(AssRendererTest, AnimatedEffectsAreCountedOncePerEvent) {
  AssRenderer renderer(
      Script("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\fad(100,100)}A{\\fad(1,1)}\n"
             "Dialogue: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,,{\\move(1,2,3,4)\\t(\\frz9)}B\n"
             "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\kf20}k{\\K10}a{\\blur2}\n"
             "Dialogue: 0,0:00:04.00,0:00:05.00,Default,,0,0,0,,{\\p1}m 0 0 l 10 0 10 10{\\p0}\n"
             "Dialogue: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,{\\b1\\pos(1,2)\\fs20}\\t plain\n"),
      "film.ass", AssFrame{});
  const std::map<std::string, int> expected = {{"\\fad", 1}, {"\\move", 1}, {"\\t", 1},
                                               {"\\k", 1},   {"\\blur", 1}, {"drawings", 1}};
  EXPECT_EQ(renderer.AnimatedEffects(), expected);
  EXPECT_EQ(
      AnimatedEffectsWarning("film.ass", {{"\\fad", 2}, {"\\t", 1}}),
      "film.ass: effects a DVD picture cannot animate (\\fad in 2 events, \\t in 1 event); each is drawn as "
      "it looks halfway through its stretch of time");
  EXPECT_EQ(AnimatedEffectsWarning("film.ass", {}), "");
}

TEST(AssRendererTest, AFileWithoutEventsIsRefusedByName) {
  try {
    AssRenderer renderer(Script(""), "empty.ass", AssFrame{});
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("empty.ass"), std::string::npos) << e.what();
  }
}

// At a high-definition frame: the sign and the dialogue as a top and a bottom block of straight RGBA,
// the glyphs opaque in their own colours, the half-transparent shadow as black at half opacity where
// nothing else covers it, and one block once the two come together in the middle of the frame.
TEST(AssRendererTest, PlacedRgbaBlocksForAHighDefinitionFrame) {
  AssFrame frame;
  frame.Width = 1920;
  frame.Height = 1080;
  frame.Wide = true;
  AssRenderer renderer(Script("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,White words\n"
                              "Dialogue: 0,0:00:01.00,0:00:02.00,Sign,,0,0,0,,SIGN\n"
                              "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\pos(360,300)}Middle\n"
                              "Dialogue: 0,0:00:03.00,0:00:04.00,Sign,,0,0,0,,{\\pos(360,270)}SIGN\n",
                              "TV.709"),
                       "film.ass", frame);
  PlacedPicture picture;
  renderer.RenderPlaced(1000, 2000, picture);
  EXPECT_EQ(picture.FrameWidth, 1920);
  ASSERT_EQ(picture.Blocks.size(), 2u);
  const PictureBlock& top = picture.Blocks[0];
  const PictureBlock& bottom = picture.Blocks[1];
  EXPECT_LT(top.Y + top.Height, 540);
  EXPECT_GT(bottom.Y, 540);
  auto count = [](const PictureBlock& b, uint32_t argb) {
    return std::count(b.Rgba.begin(), b.Rgba.end(), argb);
  };
  EXPECT_GT(count(top, 0xFFFFFF00), 500);                                // opaque yellow
  EXPECT_EQ(count(top, 0xFFFFFFFF), 0);                                  // no white in the sign
  EXPECT_GT(count(bottom, 0xFFFFFFFF), 500);                             // opaque white
  EXPECT_GT(count(bottom, 0x80000000) + count(bottom, 0x7F000000), 20);  // the shadow alone
  for (const PictureBlock& b : picture.Blocks) EXPECT_EQ(b.Rgba.size(), b.PixelCount());

  renderer.RenderPlaced(3000, 4000, picture);
  EXPECT_EQ(picture.Blocks.size(), 1u);
}

}  // namespace
}  // namespace quilldeck
