// An SSA/ASS file's colours on a DVD: the sixteen of the index from what the pictures paint, each
// picture's four (fill, outline or shadow, and an edge or a second fill) with ASS transparency as the
// contrast, and those choices in the unit's colour and contrast commands.
#include "vobsub/ass_colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/single_unit.h"
#include "vobsub/spu_encoder.h"

namespace quilldeck {
namespace {

constexpr AssRgba kWhite = 0xFFFFFF00, kYellow = 0xFFFF0000, kBlack = 0x00000000, kDarkBlue = 0x00004000,
                  kHalfBlackShadow = 0x00000080, kHalfWhite = 0xFFFFFF80;
constexpr int kWidth = 720;

// A picture of two rows starting at frame row 100: `row0` and `row1` name each pixel's paint by a
// letter ('.' clear, upper case the paint's index into `paints` from 'A', lower case the same as an edge).
AssPicture Picture(std::vector<AssPaint> paints, std::string_view row0, std::string_view row1 = "") {
  AssPicture picture;
  picture.Width = kWidth;
  picture.BandTop = 100;
  picture.BandHeight = 2;
  picture.Paints = std::move(paints);
  picture.Pixels.assign(2 * kWidth, kAssClear);
  std::string_view rows[] = {row0, row1};
  for (int y = 0; y < 2; ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) {
      const char c = rows[y][x];
      uint8_t& pixel = picture.Pixels[static_cast<size_t>(y) * kWidth + x];
      if (c >= 'A' && c <= 'Z') pixel = static_cast<uint8_t>(c - 'A');
      if (c >= 'a' && c <= 'z') pixel = static_cast<uint8_t>(c - 'a') | kAssEdge;
    }
  }
  return picture;
}

int EntryOf(const std::vector<Color>& palette, Color c) {
  const auto at = std::find(palette.begin(), palette.end(), c);
  return at == palette.end() ? -1 : static_cast<int>(at - palette.begin());
}

const Color kWhiteColor = MakeColor(255, 255, 255), kYellowColor = MakeColor(255, 255, 0),
            kBlackColor = MakeColor(0, 0, 0), kDarkBlueColor = MakeColor(0, 0, 0x40);

TEST(AssColorsTest, ThePaletteHoldsTheColoursOfMostPicturesFirst) {
  const AssPicture dialogue = Picture({{kWhite, true}, {kBlack, false}, {kHalfBlackShadow, false}}, "BAAB.C");
  const AssPicture sign = Picture({{kYellow, true}, {kDarkBlue, false}}, "BAB");
  const std::vector<AssPicture> pictures = {dialogue, sign, dialogue};
  const std::vector<Color> palette = AssPalette(pictures);
  // Black paints twice per dialogue picture (outline, shadow) but counts once per picture.
  EXPECT_EQ(palette, (std::vector<Color>{kWhiteColor, kBlackColor, kYellowColor, kDarkBlueColor}));

  // More than sixteen colours: the sixteen most used stay.
  std::vector<AssPicture> many;
  for (int i = 0; i < 20; ++i) {
    const auto grey = static_cast<AssRgba>(i * 10) * 0x01010100;
    many.push_back(Picture({{grey, true}}, "A"));
    if (i < 16) many.push_back(Picture({{grey, true}}, "A"));
  }
  const std::vector<Color> sixteen = AssPalette(many);
  ASSERT_EQ(sixteen.size(), kDvdPaletteEntries);
  EXPECT_EQ(EntryOf(sixteen, MakeColor(160, 160, 160)), -1);
  EXPECT_NE(EntryOf(sixteen, MakeColor(150, 150, 150)), -1);
}

TEST(AssColorsTest, EachPictureChoosesItsFour) {
  const std::vector<Color> palette = {kWhiteColor, kBlackColor, kYellowColor, kDarkBlueColor};
  struct Case {
    const char* name;
    AssPicture picture;
    int entries[4];      // of values 0 (transparent), 1, 2, 3
    int contrasts[4];    // the same
    const char* values;  // the first row's pixel values
  } const cases[] = {
      {"white text, black outline, edges as a half-opaque outline",
       Picture({{kWhite, true}, {kBlack, false}}, "bBAAABb."),
       {1, 0, 1, 1},
       {0, 15, 15, 8},
       "32111230"},
      {"a yellow sign beside white dialogue keeps both fills; the sign's dark blue outline takes the black",
       Picture({{kWhite, true}, {kBlack, false}, {kYellow, true}, {kDarkBlue, false}}, "BAAAB.DCCD"),
       {1, 0, 1, 2},
       {0, 15, 15, 15},
       "2111202332"},
      {"ASS transparency becomes contrast; a half-transparent shadow shares the outline's value",
       Picture({{kHalfWhite, true}, {kBlack, false}, {kHalfBlackShadow, false}}, "BAAC"),
       {1, 0, 1, 1},
       {0, 7, 15, 8},
       "2112"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLinePicture frame;
    const DvdPictureColors colors = ToDvdPicture(c.picture, palette, 576, frame);
    for (int v = 0; v < 4; ++v) {
      EXPECT_EQ(colors.Entries[v], c.entries[v]) << "value " << v;
      EXPECT_EQ(colors.Contrasts[v], c.contrasts[v]) << "value " << v;
    }
    EXPECT_EQ(colors.Unit.Color[0], (c.entries[3] << 4) | c.entries[2]);
    EXPECT_EQ(colors.Unit.Color[1], (c.entries[1] << 4) | c.entries[0]);
    EXPECT_EQ(colors.Unit.Contrast[0], (c.contrasts[3] << 4) | c.contrasts[2]);
    EXPECT_EQ(colors.Unit.Contrast[1], (c.contrasts[1] << 4) | c.contrasts[0]);
    // The frame holds the values as their stand-in colours, in the picture's band only.
    ASSERT_EQ(frame.Height, 576);
    EXPECT_EQ(frame.BandTop, 100);
    const Pixel keys[] = {PixelFromColor(kKeyBlue), PixelFromColor(kAssValueKeys.Text),
                          PixelFromColor(kAssValueKeys.Outline), PixelFromColor(kAssValueKeys.Antialias)};
    std::string values;
    for (size_t x = 0; x < std::string_view(c.values).size(); ++x)
      values +=
          static_cast<char>('0' + (std::find(std::begin(keys), std::end(keys), frame.Row(100)[x]) - keys));
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(frame.Row(99)[0], keys[0]);
  }
}

TEST(AssColorsTest, TheUnitCarriesThePicturesColoursAndContrasts) {
  TLinePicture frame;
  const std::vector<Color> palette = {kWhiteColor, kBlackColor};
  const DvdPictureColors colors =
      ToDvdPicture(Picture({{kHalfWhite, true}, {kBlack, false}}, "BAB"), palette, 576, frame);
  const std::vector<uint8_t> unit = [&] {
    std::vector<uint8_t> bytes;
    test::EncodeSubPicture(frame, kAssValueKeys, 1000, bytes, false, colors.Unit);
    return bytes;
  }();
  const std::vector<uint8_t> expected = {kCmdSetColor,    colors.Unit.Color[0],    colors.Unit.Color[1],
                                         kCmdSetContrast, colors.Unit.Contrast[0], colors.Unit.Contrast[1]};
  EXPECT_NE(std::search(unit.begin(), unit.end(), expected.begin(), expected.end()), unit.end());
  // Without a choice, a unit keeps the fixed entries and contrasts of the text engine's pictures.
  std::vector<uint8_t> fixed;
  test::EncodeSubPicture(frame, kAssValueKeys, 1000, fixed, false);
  const std::vector<uint8_t> fixed_commands = {kCmdSetColor,    kColorSelection[0],    kColorSelection[1],
                                               kCmdSetContrast, kContrastSelection[0], kContrastSelection[1]};
  EXPECT_NE(std::search(fixed.begin(), fixed.end(), fixed_commands.begin(), fixed_commands.end()),
            fixed.end());
}

}  // namespace
}  // namespace quilldeck
