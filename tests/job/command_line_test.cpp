/*
 * Checks how a list of command-line words becomes conversion settings. DecideMode first settles
 * whether the words form a complete unattended job or leave the program interactive. Accepted
 * texts then go through ApplyFirstPortion, RefreshColorBoxes and ApplySecondPortion in that order,
 * because the method read in the first portion picks the list in which the second portion's colour
 * numbers count. ParameterTexts goes the opposite way, from settings to words. The tests share
 * FullArgs as a valid base and change words in it by position.
 */
#include "job/command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "job/errors.h"

namespace quilldeck {
namespace {

// A complete parameter set: the defaults' words after a subtitle path with a blank in it.
std::vector<std::string> FullArgs() {
  // Counted from 1, the positions are path, font name, charset, style, size, alignment, offset,
  // overlap, outline width, the antialias, outline and text colours, language, frame rate and
  // method. The tests that write args[9] to args[11] directly are setting the colours at positions
  // 10 to 12.
  return {"/films/my film.srt", "Arial", "1", "0", "20", "0", "30", "-4", "1", "1", "0", "2", "41", "2", "2"};
}

// Positions are one-based as in the case tables, so 7 changes args[6]. The position must lie
// between 1 and 15; 0 would wrap round to a huge index.
std::vector<std::string> WithParameter(size_t position, std::string text) {
  auto args = FullArgs();
  args[position - 1] = std::move(text);
  return args;
}

TEST(CommandLineMode, NeedsFifteenRealParameters) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool unattended;
  };
  auto fourteen = FullArgs();
  fourteen.pop_back();
  auto sixteen = FullArgs();
  sixteen.push_back("extra");
  // A word counts as a placeholder when it equals, letter for letter, the placeholder of its own
  // position. So "fps" at 14 makes the run interactive, while "Filename" at 1 and "offset" at 2
  // pass as ordinary values.
  const Case cases[] = {
      {"complete", FullArgs(), true},
      {"fourteen", fourteen, false},
      {"sixteen: the last is ignored", sixteen, true},
      {"none", {}, false},
      {"empty position 7", WithParameter(7, ""), false},
      {"placeholder at its own position 14", WithParameter(14, "fps"), false},
      {"placeholder compared with its case", WithParameter(1, "Filename"), true},
      {"another position's placeholder is a value", WithParameter(2, "offset"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto params = DecideMode(c.args);
    // Has to be an ASSERT: if a list of fourteen were wrongly accepted, the loop below would read
    // past the end of c.args.
    ASSERT_EQ(params.has_value(), c.unattended);
    if (params) {
      for (size_t i = 0; i < kParameterCount; ++i) EXPECT_EQ(params->Texts[i], c.args[i]);
    }
  }
}

TEST(CommandLineMode, EveryPlaceholderAtItsOwnPositionMeansInteractive) {
  const auto words = PlaceholderWords();
  // The loop takes its words from the same table that is under test, so both ends are pinned to
  // literals first.
  ASSERT_EQ(words.front(), "filename");
  ASSERT_EQ(words.back(), "method");
  for (size_t position = 1; position <= kParameterCount; ++position) {
    SCOPED_TRACE(position);
    EXPECT_FALSE(DecideMode(WithParameter(position, std::string(words[position - 1]))));
  }
}

// Uses EXPECT instead of ASSERT because gtest's ASSERT macros need a function returning void. If
// the words are refused, the caller gets freshly constructed settings, which differ from the reset
// ones: their outline starts at 4 pixels, not 3.
ConversionSettings AppliedFirstPortion(const std::vector<std::string>& args) {
  const auto params = DecideMode(args);
  EXPECT_TRUE(params);
  ConversionSettings settings;
  if (params) ApplyFirstPortion(*params, settings);
  return settings;
}

TEST(CommandLineApply, FirstPortionTurnsTextsIntoFields) {
  struct Case {
    size_t position;
    const char* text;
    std::function<void(const ConversionSettings&)> check;
  };
  // Values outside a range meet different fates. The charset keeps its low eight bits (257 gives
  // 1), offsets are clamped (900 gives 520), and an outline index of 5 changes nothing. Language
  // 136 is one past the last entry and rate 7 is beyond the five rates, so both end as -1, no
  // entry chosen. The method is compared as text, which is why "02" is not taken for "2".
  const Case cases[] = {
      {2, "Times_New_Roman", [](auto& s) { EXPECT_EQ(s.FontName, "Times New Roman"); }},
      {2, "offset", [](auto& s) { EXPECT_EQ(s.FontName, "offset"); }},
      {3, "257", [](auto& s) { EXPECT_EQ(s.FontCharset, 1); }},
      {3, "-1", [](auto& s) { EXPECT_EQ(s.FontCharset, 255); }},
      {4, "5", [](auto& s) { EXPECT_EQ(s.FontStyle, kStyleBold | kStyleUnderline); }},
      {6, "3", [](auto& s) { EXPECT_EQ(s.AlignText(), "center"); }},
      {7, "900", [](auto& s) { EXPECT_EQ(s.Offset, 520); }},
      {7, "-21", [](auto& s) { EXPECT_EQ(s.Offset, -20); }},
      {8, "-13", [](auto& s) { EXPECT_EQ(s.OffsetOr, -12); }},
      {8, "9", [](auto& s) { EXPECT_EQ(s.OffsetOr, 10); }},
      {9, "5", [](auto& s) { EXPECT_EQ(s.OutlineWidthPixels(), 4); }},  // outside: the starting "4" stays
      {13, "136", [](auto& s) { EXPECT_EQ(s.Language, -1); }},
      {14, "7",
       [](auto& s) {
         // Without a chosen rate the PAL question must also be answered with no.
         EXPECT_EQ(s.Fps, -1);
         EXPECT_FALSE(s.IsPal());
       }},
      {15, "2", [](auto& s) { EXPECT_EQ(s.Method, kMethodPcDvd); }},
      {15, "0", [](auto& s) { EXPECT_EQ(s.Method, kMethodPc); }},
      {15, "3", [](auto& s) { EXPECT_EQ(s.Method, kMethodPcDvdSafe); }},
      {15, "x", [](auto& s) { EXPECT_EQ(s.Method, kMethodPcDvdSafe); }},
      {15, "02", [](auto& s) { EXPECT_EQ(s.Method, kMethodPcDvdSafe); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + " = " + c.text);
    c.check(AppliedFirstPortion(WithParameter(c.position, c.text)));
  }
}

// Stops after the first portion, so the three colour words are not looked at here. Indices turn
// into list entries: outline "1" is 3 pixels, language "41" is Greek and rate "2" is 25.000.
TEST(CommandLineApply, DefaultsWordsGiveTheDefaults) {
  const auto s = AppliedFirstPortion(FullArgs());
  EXPECT_EQ(s.SubtitleFileName, "/films/my film.srt");
  EXPECT_EQ(s.FontName, "Arial");
  EXPECT_EQ(s.FontCharset, 1);
  EXPECT_EQ(s.FontSize, 20);
  EXPECT_EQ(s.Offset, 30);
  EXPECT_EQ(s.OffsetOr, -4);
  EXPECT_EQ(s.OutlineWidthPixels(), 3);
  EXPECT_EQ(s.LanguageText(), "el GREEK");
  EXPECT_EQ(s.FpsText(), "25.000");
  EXPECT_EQ(s.Method, kMethodPcDvd);
}

// The batch line's words are read back by the unattended run into the settings they were made from,
// each field at its own position.
TEST(CommandLineApply, ParameterTextsGiveTheSettingsBack) {
  ConversionSettings made;
  made.ResetToDefaults();
  made.SubtitleFileName = "/films/my film.srt";
  made.FontName = "Times New Roman";
  made.FontCharset = 204;
  made.FontStyle = kStyleBold | kStyleStrikeOut;
  made.FontSize = 27;
  made.SelectAlign(2);
  made.SetOffset(-7);
  // The setter already rounds 5 up to 6, so the comparison below is between even values.
  made.SetOffsetOr(5);
  made.SelectOutlineWidth(0);
  made.SelectLanguage(29);
  made.SelectFps(4);
  made.Method = kMethodPcDvdSafe;
  // Must follow the change of method: the indices 3, 4 and 5 chosen next are meant for the safe
  // list. They differ from each other so that swapped colour positions would show.
  made.RefreshColorBoxes();
  made.SelectColorAntialias(3);
  made.SelectColorOutline(4);
  made.SelectColorText(5);

  const auto texts = ParameterTexts(made);
  const auto params = DecideMode(std::vector<std::string>(texts.begin(), texts.end()));
  ASSERT_TRUE(params.has_value());
  ConversionSettings read;
  ApplyFirstPortion(*params, read);
  // Refills the boxes for the method just read. Left out, the colour indices would be looked up in
  // the standard list; done after the second portion, it would overwrite the colours that portion
  // had chosen.
  read.RefreshColorBoxes();
  ApplySecondPortion(*params, read);
  EXPECT_EQ(read.SubtitleFileName, made.SubtitleFileName);
  EXPECT_EQ(read.FontName, made.FontName);
  EXPECT_EQ(read.FontCharset, made.FontCharset);
  EXPECT_EQ(read.FontStyle, made.FontStyle);
  EXPECT_EQ(read.FontSize, made.FontSize);
  EXPECT_EQ(read.Align, made.Align);
  EXPECT_EQ(read.Offset, made.Offset);
  EXPECT_EQ(read.OffsetOr, made.OffsetOr);
  EXPECT_EQ(read.OutlineWidth, made.OutlineWidth);
  EXPECT_EQ(read.Language, made.Language);
  EXPECT_EQ(read.Fps, made.Fps);
  EXPECT_EQ(read.Method, made.Method);
  EXPECT_EQ(read.ColorAntialias.ItemIndex, 3);
  EXPECT_EQ(read.ColorOutline.ItemIndex, 4);
  EXPECT_EQ(read.ColorText.ItemIndex, 5);
}

// The same three words are applied under two methods. In the standard list 10, 0 and 2 are red,
// black and white; in the safe list 0 is a very dark green and 2 a yellow.
TEST(CommandLineApply, ColoursCountInTheListOfTheMethod) {
  struct Case {
    const char* method;
    Color antialias, outline, text;
  };
  const Case cases[] = {
      {"2", MakeColor(0xFF, 0x00, 0x00), MakeColor(0x00, 0x00, 0x00), MakeColor(0xFF, 0xFF, 0xFF)},
      // 10 is outside the safe list: the refill's entry 1 stays.
      {"3", MakeColor(0x7F, 0x7F, 0x7F), MakeColor(0x00, 0x1E, 0x00), MakeColor(0xFF, 0xE6, 0x14)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    auto args = WithParameter(15, c.method);
    args[9] = "10";
    args[10] = "0";
    args[11] = "2";
    const auto params = DecideMode(args);
    ASSERT_TRUE(params);
    ConversionSettings s;
    ApplyFirstPortion(*params, s);
    s.RefreshColorBoxes();
    ApplySecondPortion(*params, s);
    EXPECT_EQ(s.ColorAntialias.Selected(), c.antialias);
    EXPECT_EQ(s.ColorOutline.Selected(), c.outline);
    EXPECT_EQ(s.ColorText.Selected(), c.text);
  }
}

// Fields are applied in order of position and nothing is rolled back when one fails. The caller is
// left with positions 1 to 4 from the words and the rest as constructed.
TEST(CommandLineApply, AWordForANumberStopsWithTheEarlierFieldsApplied) {
  auto args = WithParameter(5, "abc");
  args[0] = "/films/b.srt";
  args[1] = "Times_New_Roman";
  args[2] = "161";
  args[3] = "3";
  args[5] = "2";  // after the failing size: must not be applied
  // DecideMode accepts "abc" as a size: whether a text is a number comes up only when it is
  // applied.
  const auto params = DecideMode(args);
  ASSERT_TRUE(params);
  ConversionSettings s;
  try {
    ApplyFirstPortion(*params, s);
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(), "\"abc\" is an invalid integer");
  }
  EXPECT_EQ(s.SubtitleFileName, "/films/b.srt");
  EXPECT_EQ(s.FontName, "Times New Roman");
  EXPECT_EQ(s.FontCharset, 161);
  EXPECT_EQ(s.FontStyle, 3);
  EXPECT_EQ(s.FontSize, ConversionSettings().FontSize);
  EXPECT_EQ(s.Align, 0);
}

TEST(CommandLineApply, NumbersThatDoNotParseAreErrors) {
  struct Case {
    size_t position;
    const char* text;
  };
  // A number beyond 32 bits is no integer either, even where only its low bits would count.
  const Case cases[] = {{3, "4294967297"}, {7, "1.5"}, {14, ""}, {13, "4x"}, {10, "red"}, {12, "0x2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + " = " + c.text);
    // The texts are filled in directly because one case is an empty text, and DecideMode does not
    // hand out parameters for a list with an empty word.
    CommandLineParameters params;
    const auto full = FullArgs();
    std::copy(full.begin(), full.end(), params.Texts.begin());
    params.Texts[c.position - 1] = c.text;
    ConversionSettings s;
    try {
      // Both portions run inside one try because the colours at 10 and 12 are parsed in the
      // second, the other positions in the first. The charset 4294967297 is 2^32 + 1; cut to its
      // low bits it would pass as 1.
      ApplyFirstPortion(params, s);
      s.RefreshColorBoxes();
      ApplySecondPortion(params, s);
      ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
      EXPECT_EQ(e.what(), "\"" + std::string(c.text) + "\" is an invalid integer");
    }
  }
}

}  // namespace
}  // namespace quilldeck
