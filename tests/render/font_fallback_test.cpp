#include "render/font_fallback.h"

#include <gtest/gtest.h>

#include <string>

#include "render/text_engine.h"
#include "render_test_support.h"

namespace quilldeck {
namespace {

using test::Font;
using test::SharedEngine;

std::string PixelsOfRow(const std::string& text) {
  constexpr Pixel kInk = 0xFF123456u;
  TLinePicture picture = test::FilledPicture(200, 80, 0);
  SharedEngine().DrawText(picture, 20, 10, text, kInk);
  std::string bits;
  for (const Pixel p : picture.Pixels) bits += p == kInk ? '#' : '.';
  return bits;
}

// A face without a character draws its one empty box for every such character, so two different
// characters that come out as the same pixels were not found in any face. Characters no installed face
// has show that the check would see it.
TEST(FontFallback, CharactersTheChosenFaceLacksAreDrawnFromAFaceThatHasThem) {
  struct Case {
    const char* script;
    std::string first, second;
    bool drawn;
  } const cases[] = {
      {"Chinese", "我", "们", true},
      {"Japanese kana", "か", "な", true},
      {"Korean", "안", "녕", true},
      {"Arabic", "م", "ر", true},
      {"Thai", "ก", "ข", true},
      {"Hebrew", "ש", "ל", true},
      {"private use, in no face", "\U0010FFFC", "\U0010FFFD", false},
  };
  for (const char* family : {"Arial", "DejaVu Sans"}) {
    SharedEngine().SelectFont(Font(family, 24));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(family) + ", " + c.script);
      EXPECT_EQ(PixelsOfRow(c.first) != PixelsOfRow(c.second), c.drawn);
    }
  }
}

TEST(FontFallback, TheFaceFoundHoldsTheCharacterAndIsRemembered) {
  FallbackFinder finder;
  const std::optional<FallbackFace> han = finder.FaceFor("Arial", false, false, 0x6211);  // 我
  ASSERT_TRUE(han.has_value());
  EXPECT_FALSE(han->File.empty());
  // Another character of the same script comes from the same face.
  EXPECT_EQ(finder.FaceFor("Arial", false, false, 0x4EEC), han);  // 们
  EXPECT_FALSE(finder.FaceFor("Arial", false, false, 0x10FFFD).has_value());
  EXPECT_FALSE(finder.FaceFor("Arial", false, false, 0x10FFFD).has_value());  // remembered as missing
}

// A row mixing the chosen face and a fallback face keeps one baseline and the selected face's line
// height, and its width is the sum of its parts.
TEST(FontFallback, MixedRowsMeasureAsTheirParts) {
  SharedEngine().SelectFont(Font("Arial", 24));
  const TextExtent latin = SharedEngine().Measure("Hi ");
  const TextExtent han = SharedEngine().Measure("我们");
  const TextExtent both = SharedEngine().Measure("Hi 我们");
  EXPECT_EQ(both.Height, latin.Height);
  EXPECT_EQ(han.Height, latin.Height);
  EXPECT_NEAR(both.Width, latin.Width + han.Width, 1);
  // Latin rows are shaped a word at a time and the words remembered: a word holding a character of
  // another face is still cut by face, however often its Latin part was seen alone.
  const TextExtent hi = SharedEngine().Measure("Hi");
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(SharedEngine().Measure("Hi我们").Width, hi.Width + han.Width, 1);
}

}  // namespace
}  // namespace quilldeck
