/*
 * Compares the header and the timestamp lines of the .idx text with exact strings. One complete
 * PAL header is the baseline; the tests for NTSC and for no method copy it, edit the few lines
 * their settings affect and compare the whole text, so a stray change elsewhere fails too. The
 * fixed line indices tie those edits to the baseline.
 */
#include "vobsub/index_file.h"
#include "support/single_unit.h"

#include <gtest/gtest.h>

#include <vector>

namespace quilldeck {
namespace {

// The header of a PAL run in Greek with the default colours and method 2, line by line.
const std::vector<std::string> kPalGreekHeader = {
    "# VobSub index file, v7 (do not modify this line!)",
    "#",
    "# To repair desyncronization, you can insert gaps this way:",
    "# (it usually happens after vob id changes)",
    "#",
    "#\t delay: [sign]hh:mm:ss:ms",
    "#",
    "# Where:",
    "#\t [sign]: +, - (optional)",
    "#\t hh: hours (0 <= hh)",
    "#\t mm/ss: minutes/seconds (0 <= mm/ss <= 59)",
    "#\t ms: milliseconds (0 <= ms <= 999)",
    "#",
    "#\t Note: You can' t position a sub before the previous with a negative value.",
    "#",
    "# You can also modify timestamps or delete a few subs you don' t like.",
    "# Just make sure they stay in increasing order.",
    "",
    "",
    "# Settings",
    "",
    "# Original frame size",
    "size: 720x576",
    "",
    "# Origin, relative to the upper-left corner, can be overloaded by aligment",
    "org: 0, 0",
    "",
    "# Image scaling (hor,ver), origin is at the upper-left corner or at the alignment coord (x, y)",
    "scale: 100%, 100%",
    "# Alpha blending",
    "alpha: 100%",
    "",
    "# Smoothing for very blocky images (use OLD for no filtering)",
    "smooth: OFF",
    "",
    "# In millisecs",
    "fadein/out: 0, 0",
    "",
    "# Force subtitle placement relative to (org.x, org.y)",
    "",
    "align: OFF at LEFT TOP",
    "",
    "# for correcting non - progressive desync.(in millisecs or hh: mm: ss: ms)",
    "# Note: not effective in DirectVobSub, use \"delay: ...\" instead.",
    "time offset: 0",
    "",
    "# on: displays only forced subtitles, OFF: shows everything",
    "forced subs: OFF",
    "",
    "# The original palette of the DVD",
    "palette: 80807F, 008080, FF807F, 1D6BFF, 000000, 000000, 000000, 000000, 000000, 000000, 000000, "
    "000000, "
    "000000, 000000, 000000, 000000",
    "",
    "# Custom colors(transp idxs and the four colors)",
    "custom colors: ON, tridx: 1000, colors: 0000FF, FFFFFF, 000000, 808080",
    "",
    "# Language index in use",
    "langidx: 0",
    "",
    "# English",
    "id: el, index: 0",
    "# Decomment next line to activate alternative name in DirectVobSub / Windows Media Player 6.x",
    "# alt: English",
    "# Vob/Cell ID: 1, 1 (PTS: 0)",
};
// Indices of the lines that change with the settings. The header's 60 items hold 63 lines: the palette
// section is four.
constexpr size_t kSizeLine = 22, kPaletteLine = 50, kCustomLine = 53, kIdLine = 59;

// The last line gets its CR LF as well, so the header has to end with a line break.
std::string CrLfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

ConversionSettings DefaultSettings() {
  ConversionSettings settings;
  settings.ResetToDefaults();
  return settings;
}

TEST(IndexHeader, PalRunInGreek) {
  // Adjacent string literals join, as in the palette entry, so a lost comma would silently merge
  // two lines and shift the indices above; the count catches that.
  ASSERT_EQ(kPalGreekHeader.size(), 63u);
  EXPECT_EQ(test::IndexHeader(DefaultSettings()), CrLfText(kPalGreekHeader));
}

TEST(IndexHeader, NtscRunWithoutLanguageInRgb) {
  ConversionSettings settings = DefaultSettings();
  settings.SelectFps(0);
  // With -1 no language is chosen: the id comes out empty, while the English comment lines stay as
  // they are, as they also do for Greek.
  settings.SelectLanguage(-1);
  // This method writes the palette as RGB and turns the custom colours off, so grey reads 808080
  // instead of 80807F.
  settings.Method = kMethodPc;
  auto expected = kPalGreekHeader;
  expected[kSizeLine] = "size: 720x480";
  expected[kPaletteLine] =
      "palette: 808080, 000000, FFFFFF, 0000FF, 000000, 000000, 000000, 000000, 000000, 000000, 000000, "
      "000000, 000000, 000000, 000000, 000000";
  expected[kCustomLine] = "custom colors: OFF, tridx: 0000, colors: 000000, 000000, 000000, 000000";
  expected[kIdLine] = "id: , index: 0";
  EXPECT_EQ(test::IndexHeader(settings), CrLfText(expected));
}

TEST(IndexHeader, NoMethodLeavesOutThePaletteSection) {
  ConversionSettings settings = DefaultSettings();
  settings.Method = kMethodNone;
  auto expected = kPalGreekHeader;
  // Removes indices 50 to 53, the end of the range being exclusive: palette, blank, comment and
  // custom colours. The palette's heading at 49 and the blank at 54 stay.
  expected.erase(expected.begin() + kPaletteLine, expected.begin() + kCustomLine + 1);
  EXPECT_EQ(test::IndexHeader(settings), CrLfText(expected));
}

// Entry 2 alone gives the PAL height of 576; the other entries tested, and -1 for none chosen,
// give 480.
TEST(IndexHeader, FrameSizeFollowsTheFrameRateEntry) {
  struct Case {
    int fps;
    const char* size;
  } cases[] = {{0, "size: 720x480"}, {1, "size: 720x480"}, {2, "size: 720x576"},
               {3, "size: 720x480"}, {4, "size: 720x480"}, {-1, "size: 720x480"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps);
    ConversionSettings settings = DefaultSettings();
    settings.SelectFps(c.fps);
    EXPECT_NE(test::IndexHeader(settings).find(std::string("\r\n") + c.size + "\r\n"), std::string::npos);
  }
}

// The position is written as nine lower-case hex digits, so 4 * 2048 = 8192 becomes 000002000. The
// value 0x123abcdef needs 33 bits: a position cut to 32 would lose its leading 1. The time 3723456
// ms is 1 h, 2 min, 3 s and 456 ms.
TEST(IndexTimestampLine, StartTimeAndFilePosition) {
  struct Case {
    double start_ms;
    int64_t position;
    const char* line;
  } cases[] = {
      {1000, 0, "timestamp: 00:00:01:000, filepos: 000000000\r\n"},
      {5500, 1 * 2048, "timestamp: 00:00:05:500, filepos: 000000800\r\n"},
      {3723456, 4 * 2048, "timestamp: 01:02:03:456, filepos: 000002000\r\n"},
      {0, 0x123abcdef, "timestamp: 00:00:00:000, filepos: 123abcdef\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(TimestampLine(c.start_ms, c.position), c.line);
  }
}

}  // namespace
}  // namespace quilldeck
