// Palette colours in both matrices, the coverage palette with the chosen colours as entries of their
// own, and the quantisation of RGBA pictures.
#include "bluray/pgs_palette.h"

#include <gtest/gtest.h>

#include <set>

#include "job/errors.h"
#include "pgs_test_pictures.h"

namespace quilldeck::bluray {
namespace {

// Follows colours from RGB to palette entries and whole pictures to palette indices. EntryOf turns
// one colour into a studio-range entry, with the matrix picked by video height. Quantize takes
// blocks that hold either coverage planes or RGBA pixels and gives one object of indices per
// block, all sharing one palette. For coverage, CoveragePalette and CoverageIndex must agree,
// since the index computed from a pixel is looked up in a palette built separately.
TEST(PgsPalette, StudioRangeColoursInBothMatrices) {
  struct Case {
    Color rgb;
    ColorMatrix matrix;
    PaletteEntry want;
  };
  // Reference values of the two matrices (ITU-R BT.601 and BT.709, 8-bit studio range).
  const Case cases[] = {
      {MakeColor(255, 255, 255), ColorMatrix::kBt709, {235, 128, 128, 255}},
      {MakeColor(0, 0, 0), ColorMatrix::kBt601, {16, 128, 128, 255}},
      {MakeColor(255, 0, 0), ColorMatrix::kBt601, {81, 240, 90, 255}},
      {MakeColor(255, 0, 0), ColorMatrix::kBt709, {63, 240, 102, 255}},
      {MakeColor(0, 0, 255), ColorMatrix::kBt709, {32, 118, 240, 255}},
      {MakeColor(255, 255, 0), ColorMatrix::kBt601, {210, 146, 16, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rgb);
    // Entries hold luma, Cr, Cb and alpha in that order. For red in BT.709 the luma is 16 + 219 ×
    // 0.2126 = 62.6, stored as 63, and Cr is at its top of 240.
    EXPECT_EQ(EntryOf(c.rgb, 255, c.matrix), c.want);
  }
  EXPECT_EQ(MatrixForHeight(1080), ColorMatrix::kBt709);
  EXPECT_EQ(MatrixForHeight(720), ColorMatrix::kBt709);
  EXPECT_EQ(MatrixForHeight(576), ColorMatrix::kBt601);
  EXPECT_EQ(MatrixForHeight(480), ColorMatrix::kBt601);
}

TEST(PgsPalette, CoverageKeepsTheChosenColoursExact) {
  // The edge colour is deliberately not halfway between text and outline, so a palette that merely
  // blended those two would fail.
  const CoverageColors colors{MakeColor(255, 255, 0), MakeColor(0, 0, 0), MakeColor(128, 64, 32)};
  const Palette p = CoveragePalette(colors, ColorMatrix::kBt709);
  ASSERT_LE(p.Count, 255);
  struct Case {
    const char* name;
    // Fill chooses the colour, from outline at 0 through edge at 128 to text at 255; body sets the
    // alpha.
    uint8_t fill, body;
    Color rgb;
    uint8_t alpha;
  };
  const Case cases[] = {
      {"text", 255, 255, colors.Text, 255},
      {"outline", 0, 255, colors.Outline, 255},
      {"edge", 128, 255, colors.Edge, 255},
      {"outline's soft rim", 0, 128, colors.Outline, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t i = CoverageIndex(c.fill, c.body);
    ASSERT_LT(i, p.Count);
    EXPECT_EQ(p.Entries[i], EntryOf(c.rgb, c.alpha, ColorMatrix::kBt709));
  }
  // Without body a pixel is clear whatever its fill, and a body as faint as 7 of 255 counts as
  // clear too.
  EXPECT_EQ(CoverageIndex(255, 0), kTransparentEntry);
  EXPECT_EQ(CoverageIndex(0, 7), kTransparentEntry);
  EXPECT_EQ(p.Entries[kTransparentEntry].Alpha, 0);
}

TEST(PgsPalette, CoveragePictureBecomesOneObjectPerBlock) {
  PlacedPicture picture;
  picture.Colors = {MakeColor(255, 255, 255), MakeColor(0, 0, 0), MakeColor(128, 128, 128)};
  picture.Blocks.push_back(test::CoverageBar(10, 20, 30, 12, 3));
  picture.Blocks.push_back(test::CoverageBar(10, 900, 50, 10, 2));
  const QuantizedPicture q = Quantize(picture, ColorMatrix::kBt709);
  ASSERT_EQ(q.Objects.size(), 2u);
  EXPECT_EQ(q.Objects[1].Y, 900);
  const auto& block = picture.Blocks[0];
  // Both planes are read at the same position, so the object must keep the block's size and pixel
  // order.
  for (size_t i = 0; i < block.PixelCount(); ++i)
    ASSERT_EQ(q.Objects[0].Pixels[i], CoverageIndex(block.Fill[i], block.Body[i])) << i;
}

PlacedPicture RgbaPicture(int colors) {
  PlacedPicture picture;
  PictureBlock b{0, 0, 64, 64, {}, {}, {}};
  b.Rgba.resize(b.PixelCount());
  for (size_t i = 0; i < b.Rgba.size(); ++i) {
    // For 255 colours, a multiple of 17 since 15 × 17 = 255, each k divisible by 17 falls on clear
    // pixels only. That leaves 240 colours and the text colour, 241 in all, which still fit the
    // palette.
    const uint32_t k = static_cast<uint32_t>(i) % static_cast<uint32_t>(colors);
    // Clear pixels every so often; the rest distinct colours, each several times.
    b.Rgba[i] = i % 17 == 0 ? 0x00123456u : 0xFF000000u | (k * 2654435761u >> 8);
  }
  b.Rgba[1] = 0xFFFFFF00u;  // the text colour, exact
  picture.Blocks.push_back(std::move(b));
  picture.Colors = {MakeColor(255, 255, 0), MakeColor(0, 0, 0), MakeColor(0, 0, 0)};
  return picture;
}

TEST(PgsPalette, RgbaPicturesQuantiseToAtMost255Entries) {
  for (int colors : {20, 255, 3000}) {
    SCOPED_TRACE(colors);
    const PlacedPicture picture = RgbaPicture(colors);
    const QuantizedPicture q = Quantize(picture, ColorMatrix::kBt709);
    ASSERT_LE(q.Colors.Count, 255);
    ASSERT_EQ(q.Objects.size(), 1u);
    const auto& px = q.Objects[0].Pixels;
    const auto& rgba = picture.Blocks[0].Rgba;
    int worst = 0;
    for (size_t i = 0; i < px.size(); ++i) {
      // Clear pixels carry the colour bits 123456, so they must be recognised by alpha alone.
      if ((rgba[i] >> 24) == 0) {
        ASSERT_EQ(px[i], kTransparentEntry);
        continue;
      }
      ASSERT_LT(px[i], q.Colors.Count);
      const uint32_t got = q.Colors.Argb[px[i]];
      // Keeps the largest error of any single channel, not an average, so one badly matched pixel
      // is enough to fail.
      for (int ch = 0; ch < 3; ++ch)
        worst = std::max(worst, std::abs(int((got >> (8 * ch)) & 0xFF) - int((rgba[i] >> (8 * ch)) & 0xFF)));
    }
    if (colors <= 255)
      EXPECT_EQ(worst, 0);
    else
      EXPECT_LT(worst, 96);  // a median cut of 3000 scattered colours
    // The text colour must stay exact even when 3000 colours are being merged.
    EXPECT_EQ(q.Colors.Argb[px[1]], 0xFFFFFF00u);
  }
}

TEST(PgsPalette, BlocksWithoutMatchingPlanesAreRefused) {
  PlacedPicture picture;
  picture.Blocks.push_back(test::CoverageBar(0, 0, 10, 10, 2));
  // Leaves 99 fill values for 100 pixels, which has to end in an Error instead of a read past the
  // plane.
  picture.Blocks[0].Fill.pop_back();
  EXPECT_THROW(Quantize(picture, ColorMatrix::kBt709), Error);
}

}  // namespace
}  // namespace quilldeck::bluray
