#include "render/glyph_cache.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/font_faces.h"
#include "render_test_support.h"

namespace quilldeck {
namespace {

using test::Font;

struct GlyphPixels {
  int Left = 0, Top = 0, Width = 0, Rows = 0;
  std::vector<bool> Bits;
  bool operator==(const GlyphPixels&) const = default;
};

GlyphPixels PixelsOf(const GlyphBitmap& glyph) {
  GlyphPixels p{glyph.Left, glyph.Top, glyph.Width, glyph.Rows, {}};
  for (int r = 0; r < glyph.Rows; ++r) {
    for (int x = 0; x < glyph.Width; ++x) p.Bits.push_back(glyph.Pixel(x, r));
  }
  return p;
}

// A glyph asked for again comes from the face set last and from the cache as it is now: not from the face
// it was first found in, nor from memory the cache has given back.
TEST(GlyphCache, AGlyphAskedForAgainFollowsTheFaceAndTheCache) {
  FontFaces faces;
  const FaceSetup sans = faces.Select(Font("DejaVu Sans", 24));
  const FaceSetup serif = faces.Select(Font("DejaVu Serif", 24, kStyleItalic));
  ASSERT_NE(sans.FaceId, serif.FaceId);
  // The same glyph id in both faces.
  const uint32_t id = FT_Get_Char_Index(sans.Face, 'W');
  ASSERT_NE(id, 0u);

  const auto fresh = [&](const FaceSetup& face) {
    GlyphCache cache;
    cache.SetFace(face);
    return PixelsOf(*cache.Get(id));
  };
  const GlyphPixels sans_w = fresh(sans);
  const GlyphPixels serif_glyph = fresh(serif);
  ASSERT_NE(sans_w, serif_glyph);

  GlyphCache cache;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    cache.SetFace(sans);
    EXPECT_EQ(PixelsOf(*cache.Get(id)), sans_w);
    EXPECT_EQ(PixelsOf(*cache.Get(id)), sans_w);
    cache.SetFace(serif);
    EXPECT_EQ(PixelsOf(*cache.Get(id)), serif_glyph);
    cache.Clear();
    EXPECT_EQ(PixelsOf(*cache.Get(id)), serif_glyph);
  }
}

}  // namespace
}  // namespace quilldeck
