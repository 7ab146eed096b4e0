/*
 * Checks the help text and the palette text made from the same three drawing colours. One test
 * holds the complete wording, another only the ends of the two addresses. The last reads the
 * colour values back out of the help text and expects them in the palette text, so the two cannot
 * drift apart.
 */
#include "vobsub/help_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quilldeck {
namespace {

// The size comes first because the subtraction would wrap around for a text shorter than the
// ending.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(HelpText, GreyBlackWhiteExample) {
  // The fields run text, outline, antialias, but the help numbers them antialias 0, outline 1,
  // text 2, key blue 3, so grey comes first as 80 80 7F.
  const DrawingColors colors{MakeColor(0xFF, 0xFF, 0xFF), MakeColor(0, 0, 0), MakeColor(0x80, 0x80, 0x80)};
  const std::string expected =
      "All Done! Important Note:\r\n"
      "Some DVD Devices might want an VTS_01_0.IFO (COLORS.IFO) file in order to get correct colors\r\n"
      "Just Download VTS_01_0.IFO (COLORS.IFO) load it on Ifoedit and press VTS_PGCITI and then VTS_PGC1.\r\n"
      "Then find the Color 0 Y Cr CB ,doubleclick it, and put the value: 80 80 7F\r\n"
      "Then find the Color 1 Y Cr CB ,doubleclick it, and put the value: 00 80 80\r\n"
      "Then find the Color 2 Y Cr CB ,doubleclick it, and put the value: FF 80 7F\r\n"
      "Then find the Color 3 Y Cr CB ,doubleclick it, and put the value: 1D 6B FF\r\n"
      "Then press save. That's all.\r\n"
      "\r\n"
      "Generated Files:\r\n"
      "C:\\subs\\movie.idx\r\n"
      "C:\\subs\\movie.sub\r\n"
      "C:\\subs\\movie.Quilldeck_Help.txt\r\n"
      "\r\n"
      "Download IFO File (COLORS.IFO) from here: " +
      IfoDownloadUrl() +
      "\r\n"
      "\r\n"
      "If you want to MUX more vobsubs into one file (multilanguage vobsubs) then use Stackweave: " +
      MuxToolUrl();
  EXPECT_EQ(
      HelpText(colors, "C:\\subs\\movie.idx", "C:\\subs\\movie.sub", "C:\\subs\\movie.Quilldeck_Help.txt"),
      expected);
}

TEST(HelpText, AddressesComeFromTheBuild) {
  EXPECT_TRUE(EndsWith(IfoDownloadUrl(), "/divx/Downloads/ifo.zip")) << IfoDownloadUrl();
  EXPECT_TRUE(EndsWith(MuxToolUrl(), "/software/video/Stackweave.php")) << MuxToolUrl();
}

}  // namespace
}  // namespace quilldeck

namespace quilldeck {
namespace {

// dvdauthor's palette file holds what the help file tells the user to type into a colour table.
TEST(PaletteFile, SixteenLinesWithTheHelpFilesValues) {
  const DrawingColors sets[] = {
      {MakeColor(255, 255, 255), MakeColor(0, 0, 0), MakeColor(128, 128, 128)},
      {MakeColor(255, 230, 20), MakeColor(0, 55, 0), MakeColor(127, 127, 127)},
  };
  for (const DrawingColors& colors : sets) {
    SCOPED_TRACE(RgbHex(colors.Text));
    std::istringstream help(HelpText(colors, "a.idx", "a.sub", "a.txt"));
    std::vector<std::string> help_values;
    for (std::string line; std::getline(help, line);) {
      const size_t at = line.find("put the value: ");
      if (at == std::string::npos) continue;
      // 15 is the length of the searched phrase; 8 takes three hex pairs with their two blanks and
      // leaves the carriage return behind.
      std::string value = line.substr(at + 15, 8);
      std::erase(value, ' ');
      help_values.push_back(value);
    }
    ASSERT_EQ(help_values.size(), 4u);

    std::istringstream file(PaletteFileText(colors));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
      SCOPED_TRACE(i);
      // getline cuts only at the line feed, so equality here also demands lines without a carriage
      // return.
      EXPECT_EQ(lines[i], i < 4 ? help_values[i] : "008080");  // unused entries black
    }
  }
}

}  // namespace
}  // namespace quilldeck
