/*
 * Pins down the conversion settings: the fixed lists behind their indices, the setters that clamp,
 * round or refuse values, the reset to defaults, and the three colour boxes. The boxes hold a list
 * of their own, which does not change when Method is assigned. RefreshColorBoxes refills them with
 * preset entries, while RefillColorBoxesKeepingColors carries the chosen colours over. A test that
 * picks a colour by index therefore has to settle the method and refill first.
 */
#include "job/conversion_settings.h"

#include <gtest/gtest.h>

namespace quilldeck {
namespace {

// Indices are what the command line passes and what the settings store, so moving an entry would
// change the meaning of existing words. With 136 languages the last valid index is 135.
TEST(ConversionSettingsLists, HoldTheirEntriesAtTheirIndices) {
  EXPECT_EQ(FpsList().size(), 5u);
  EXPECT_EQ(FpsList()[2], "25.000");
  ASSERT_EQ(LanguageList().size(), 136u);
  EXPECT_EQ(LanguageList()[0], "ab ABKHAZIAN");
  EXPECT_EQ(LanguageList()[2], "aa AFAR\tAA");
  EXPECT_EQ(LanguageList()[29], "en ENGLISH");
  EXPECT_EQ(LanguageList()[41], "el GREEK");
  EXPECT_EQ(LanguageList()[135], "zu ZULU");
  EXPECT_EQ(StandardColorList().size(), 15u);
  EXPECT_EQ(SafeColorList().size(), 7u);
  // Every language entry is a two-letter code and a blank; no list holds the key blue.
  for (auto entry : LanguageList()) {
    SCOPED_TRACE(std::string(entry));
    // Ends the test before entry[2] could be read from a text that is too short. Four characters
    // are the code, the blank and at least one letter of the name.
    ASSERT_GE(entry.size(), 4u);
    EXPECT_EQ(entry[2], ' ');
  }
  for (Color c : StandardColorList()) EXPECT_NE(c, kKeyBlue);
  for (Color c : SafeColorList()) EXPECT_NE(c, kKeyBlue);
}

// Compares whole texts, including the tab inside the Thai entry and the unusual spellings, so
// tidying up a list entry fails here.
TEST(ConversionSettingsLists, IrregularLanguageTextsAreKept) {
  // clang-format off
  const std::string_view expected[] = {
      "om AFAN (OROMO)", "bn BENGALI,BANGLA", "mk FUROM", "he HEBREW (formely iw)",
      "id INDONESIAN (formely in)", "ms MS", "fa PERSIAN (farsi)", "gb SCOTS", "th THAI\tTH", "bz BHUTANI"};
  // clang-format on
  for (auto text : expected) {
    bool found = false;
    for (auto entry : LanguageList()) found = found || entry == text;
    EXPECT_TRUE(found) << text;
  }
}

// An index beyond the list returns false and leaves the earlier choice alone, so 25.000 survives
// SelectFps(5). An index of -1 is different: it is accepted and clears the choice, after which the
// texts and the language code are empty.
TEST(ConversionSettings, ChoosingAnEntryByIndex) {
  ConversionSettings s;
  s.SelectFps(2);
  EXPECT_FALSE(s.SelectFps(5));  // out of range: ignored
  EXPECT_EQ(s.FpsText(), "25.000");
  s.SelectLanguage(41);
  EXPECT_FALSE(s.SelectLanguage(136));
  EXPECT_EQ(s.LanguageCode(), "el");
  EXPECT_TRUE(s.SelectLanguage(-1));
  EXPECT_EQ(s.LanguageText(), "");
  EXPECT_EQ(s.LanguageCode(), "");
  EXPECT_TRUE(s.SelectFps(-1));
  EXPECT_FALSE(s.IsPal());
}

// The offset is held between -20 and 520. An odd overlap moves up to the next even number, also
// below zero: 3 becomes 4 and -13 becomes -12. The upper limit of the overlap is 10, so 20 ends
// there.
TEST(ConversionSettings, OffsetsAreClampedAndTheOverlapMadeEven) {
  struct Case {
    int offset_in, offset_out, overlap_in, overlap_out;
  } cases[] = {{600, 520, 20, 10}, {-100, -20, -15, -14}, {900, 520, 3, 4}, {7, 7, -13, -12}, {0, 0, 9, 10}};
  for (const auto& c : cases) {
    ConversionSettings s;
    s.SetOffset(c.offset_in);
    s.SetOffsetOr(c.overlap_in);
    EXPECT_EQ(s.Offset, c.offset_out) << c.offset_in;
    EXPECT_EQ(s.OffsetOr, c.overlap_out) << c.overlap_in;
  }
}

TEST(ConversionSettings, DefaultsReset) {
  ConversionSettings s;
  s.SubtitleFileName = "/tmp/film.srt";
  s.FontName = "Times New Roman";
  s.Method = kMethodPcDvdSafe;
  // Puts the safe list into the boxes, so the colour checks after the reset also prove that
  // ResetToDefaults refills them with the standard list and does not merely set Method.
  s.RefreshColorBoxes();
  s.ImagePALPath = "x.bmp";
  s.Forced = s.Anamorphic = s.PaletteFile = s.TolerantReader = s.WrapRows = true;
  s.Encoding = "windows-1251";
  s.ResetToDefaults();
  EXPECT_EQ(s.FpsText(), "25.000");
  EXPECT_EQ(s.LanguageText(), "el GREEK");
  EXPECT_EQ(s.FontName, "Arial");
  EXPECT_EQ(s.FontSize, 20);
  EXPECT_EQ(s.FontStyle, 0);
  EXPECT_EQ(s.FontCharset, 1);
  EXPECT_EQ(s.Offset, 30);
  EXPECT_EQ(s.OffsetOr, -4);
  EXPECT_EQ(s.AlignText(), "center");
  EXPECT_EQ(s.OutlineWidthPixels(), 3);
  EXPECT_EQ(s.Method, kMethodPcDvd);
  EXPECT_EQ(s.ColorText.Selected(), MakeColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(s.ColorOutline.Selected(), MakeColor(0, 0, 0));
  EXPECT_EQ(s.ColorAntialias.Selected(), MakeColor(0x80, 0x80, 0x80));
  EXPECT_TRUE(s.ImagePALPath.empty());
  // Every option the window shows, the ones for DVD authors and reading included.
  EXPECT_FALSE(s.Forced || s.Anamorphic || s.PaletteFile || s.TolerantReader || s.WrapRows);
  EXPECT_EQ(s.Encoding, "");
  // The subtitle path is the one value set above that has to survive the reset.
  EXPECT_EQ(s.SubtitleFileName, "/tmp/film.srt");
}

// Leaving the colour options: a list that stays keeps its entry, a list that changes takes the nearest
// colour of the new list.
TEST(ConversionSettings, RefillKeepingColorsKeepsTheChoiceOrTheNearestColor) {
  // In the standard list 12 is yellow and 10 is red. Going to the safe list, yellow FF FF 00 lands
  // on FF E6 14, which is 25 away in green and 20 in blue, and black lands on 00 1E 00. The last
  // row makes the same two steps backwards from safe entries 2 and 0.
  struct Case {
    const char* name;
    int method_before, method_after;
    int text_before, outline_before;
    Color text_after, outline_after;
  } cases[] = {
      {"same list: yellow on red stays", kMethodPcDvd, kMethodPcDvd, 12, 10, MakeColor(0xFF, 0xFF, 0x00),
       MakeColor(0xFF, 0x00, 0x00)},
      {"another method, same list", kMethodPcDvd, kMethodDvd, 12, 10, MakeColor(0xFF, 0xFF, 0x00),
       MakeColor(0xFF, 0x00, 0x00)},
      {"to the safe list: the nearest safe colours", kMethodPc, kMethodPcDvdSafe, 12, 0,
       MakeColor(0xFF, 0xE6, 0x14), MakeColor(0x00, 0x1E, 0x00)},
      {"back to the standard list", kMethodPcDvdSafe, kMethodPc, 2, 0, MakeColor(0xFF, 0xFF, 0x00),
       MakeColor(0x00, 0x00, 0x00)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionSettings s;
    s.Method = c.method_before;
    // Needed before the selections, as the indices in the table count in the list of
    // method_before.
    s.RefreshColorBoxes();
    s.SelectColorText(c.text_before);
    s.SelectColorOutline(c.outline_before);
    const Color antialias = s.ColorAntialias.Selected();
    s.Method = c.method_after;
    s.RefillColorBoxesKeepingColors();
    EXPECT_EQ(s.ColorText.Safe, c.method_after == kMethodPcDvdSafe);
    EXPECT_EQ(s.ColorText.Selected(), c.text_after);
    EXPECT_EQ(s.ColorOutline.Selected(), c.outline_after);
    // The antialias colour is compared only where the method stays the same; the table gives no
    // expected value for it otherwise.
    if (c.method_before == c.method_after) EXPECT_EQ(s.ColorAntialias.Selected(), antialias);
  }
}

// Index 10 is accepted while the boxes still hold the fifteen standard colours and refused once
// they hold the seven safe ones. The refresh in between forgets the red chosen before it and
// selects entry 1, a grey, and the refused call leaves that entry in place.
TEST(ConversionSettings, ColorBoxesFollowTheMethodOnlyWhenRefreshed) {
  ConversionSettings s;
  s.Method = kMethodPcDvdSafe;
  // The boxes keep the standard list until they are refilled.
  EXPECT_TRUE(s.SelectColorAntialias(10));
  EXPECT_EQ(s.ColorAntialias.Selected(), MakeColor(0xFF, 0, 0));
  s.RefreshColorBoxes();
  EXPECT_EQ(s.ColorText.Selected(), MakeColor(0xFF, 0xE6, 0x14));
  EXPECT_EQ(s.ColorOutline.Selected(), MakeColor(0x00, 0x1E, 0x00));
  EXPECT_EQ(s.ColorAntialias.Selected(), MakeColor(0x7F, 0x7F, 0x7F));
  // Index 10 names nothing in the safe list.
  EXPECT_FALSE(s.SelectColorAntialias(10));
  EXPECT_EQ(s.ColorAntialias.ItemIndex, 1);
}

TEST(ConversionSettings, MethodFromText) {
  struct Case {
    const char* text;
    bool any_other_is_safe;
    int expected;
  } cases[] = {{"2", true, 2},  {"3", true, 3},  {"x", true, 3},  {"02", true, 3},
               {"0", false, 0}, {"x", false, 1}, {"02", false, 1}};
  for (const auto& c : cases) {
    ConversionSettings s;
    // Starts from 1, which no recognised text in the table produces, so a result of 1 proves that
    // the method was left alone. That happens to an unknown text when the flag is false; when it
    // is true, the same text selects 3.
    s.Method = 1;
    s.SetMethodFromText(c.text, c.any_other_is_safe);
    EXPECT_EQ(s.Method, c.expected) << c.text << " " << c.any_other_is_safe;
  }
}

// 257 is 256 + 1 and keeps the 1, 256 keeps nothing, and -1 has all its bits set, which leaves
// 255.
TEST(ConversionSettings, CharsetKeepsItsLowestEightBits) {
  ConversionSettings s;
  s.SetFontCharset(257);
  EXPECT_EQ(s.FontCharset, 1);
  s.SetFontCharset(256);
  EXPECT_EQ(s.FontCharset, 0);
  s.SetFontCharset(-1);
  EXPECT_EQ(s.FontCharset, 255);
}

}  // namespace
}  // namespace quilldeck
