/*
 * Checks how colours become .idx text: from a colour value to hex digits, from the settings to the
 * drawing colours and palette entries, and from a method to the lines of the palette section. The
 * steps are compared with literal results separately, so a failure points to the step that
 * changed.
 */
#include "vobsub/palette.h"

#include <gtest/gtest.h>

namespace quilldeck {
namespace {

constexpr Color kGrey = MakeColor(0x80, 0x80, 0x80);
constexpr Color kBlack = MakeColor(0, 0, 0);
constexpr Color kWhite = MakeColor(0xFF, 0xFF, 0xFF);

TEST(PaletteColors, RgbAndYCrCbForms) {
  // Fractions are cut off: green's Y is 0.587 * 255 = 149.7, written as 95 (149). Cr stands before
  // Cb, as red shows with FF ahead of 54.
  struct Case {
    const char* name;
    Color color;
    const char* rgb;
    const char* ycrcb;
  } cases[] = {
      {"pure blue", kKeyBlue, "0000FF", "1D6BFF"},
      {"black", kBlack, "000000", "008080"},
      {"white", kWhite, "FFFFFF", "FF807F"},  // Cb 127.99 truncates, never rounds
      {"grey", kGrey, "808080", "80807F"},
      {"red", MakeColor(0xFF, 0, 0), "FF0000", "4CFF54"},
      {"green", MakeColor(0, 0xFF, 0), "00FF00", "95152B"},
      // Cr and Cb come within a fraction of 0 for these two.
      {"cyan", MakeColor(0, 0xFF, 0xFF), "00FFFF", "B200AB"},
      {"yellow", MakeColor(0xFF, 0xFF, 0), "FFFF00", "E29400"},
      {"mixed", MakeColor(0x12, 0xAB, 0x0C), "12AB0C", "6B404A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RgbHex(c.color), c.rgb);
    EXPECT_EQ(YCrCbHex(c.color), c.ycrcb);
    const std::string y = c.ycrcb;
    EXPECT_EQ(YCrCbSpaced(c.color), y.substr(0, 2) + " " + y.substr(2, 2) + " " + y.substr(4, 2));
  }
  // The colour value holds red in its lowest byte.
  EXPECT_EQ(RgbHex(0xFF0000), "0000FF");
  EXPECT_EQ(RgbHex(0x0000FF), "FF0000");
}

TEST(PaletteColors, DrawingColorsComeFromTheChosenEntries) {
  ConversionSettings settings;
  settings.ResetToDefaults();
  DrawingColors colors = DrawingColorsOf(settings);
  EXPECT_EQ(colors.Text, kWhite);
  EXPECT_EQ(colors.Outline, kBlack);
  EXPECT_EQ(colors.Antialias, kGrey);
  // The entries run antialias, outline, text, key blue, unlike the fields of DrawingColors; the
  // palette line keeps this order.
  EXPECT_EQ(PaletteEntries(colors), (std::array<Color, 4>{kGrey, kBlack, kWhite, kKeyBlue}));

  settings.Method = kMethodPcDvdSafe;
  // The colours are read again after this refresh; the text then goes from FFFFFF to FFE614.
  settings.RefreshColorBoxes();
  colors = DrawingColorsOf(settings);
  EXPECT_EQ(colors.Text, MakeColor(0xFF, 0xE6, 0x14));
  EXPECT_EQ(colors.Outline, MakeColor(0x00, 0x1E, 0x00));
  EXPECT_EQ(colors.Antialias, MakeColor(0x7F, 0x7F, 0x7F));
}

TEST(PaletteSection, LinesOfEachMethod) {
  const DrawingColors colors{kWhite, kBlack, kGrey};
  const std::string unused =
      ", 000000, 000000, 000000, 000000, 000000, 000000, 000000, 000000, 000000, 000000, "
      "000000, 000000";
  const std::string rgb = "palette: 808080, 000000, FFFFFF, 0000FF" + unused;
  const std::string ycrcb = "palette: 80807F, 008080, FF807F, 1D6BFF" + unused;
  const std::string comment = "# Custom colors(transp idxs and the four colors)";
  const std::string off = "custom colors: OFF, tridx: 0000, colors: 000000, 000000, 000000, 000000";
  // The custom colours reverse the palette's order and stay RGB even beside a YCrCb palette; the 1
  // in tridx marks the first, the key blue, as transparent.
  const std::string on = "custom colors: ON, tridx: 1000, colors: 0000FF, FFFFFF, 000000, 808080";
  struct Case {
    int method;
    std::vector<std::string> lines;
  } cases[] = {
      {kMethodPc, {rgb, "", comment, off}},
      {kMethodDvd, {ycrcb, "", comment, off}},
      {kMethodPcDvd, {ycrcb, "", comment, on}},
      {kMethodPcDvdSafe, {rgb, "", comment, off}},
      {kMethodNone, {}},
      {7, {}},
  };
  // The value 7 is no known method and gives an empty section, as kMethodNone does.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    EXPECT_EQ(PaletteSection(c.method, colors), c.lines);
  }
}

}  // namespace
}  // namespace quilldeck
