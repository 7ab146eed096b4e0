#include "job/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "job/errors.h"
#include "temp_dir.h"

namespace quilldeck {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

class SettingsFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string path_ = dir_ / "QuilldeckSettings.ini";
};

TEST_F(SettingsFileTest, DefaultsAreSavedInTheKeyOrder) {
  ConversionSettings s;
  s.ResetToDefaults();
  SaveSettings(s, path_);
  EXPECT_EQ(ReadBytes(path_),
            "[Settings]\n"
            "Fps=2\n"
            "Language=41\n"
            "Offset=30\n"
            "OffsetOr=-4\n"
            "FontName=Arial\n"
            "FontStyle=0\n"
            "FontSize=20\n"
            "FontCharset=1\n"
            "ColorAntialias=1\n"
            "ColorOutline=0\n"
            "ColorText=2\n"
            "Align=0\n"
            "OutlineWidth=1\n"
            "Method=2\n"
            "ImagePALPath=\"\"\n"
            "ImageNTSCPath=\"\"\n");
  // The new text arrived by rename: nothing else is left beside the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

TEST_F(SettingsFileTest, SaveAndLoadRoundTrip) {
  ConversionSettings saved;
  saved.SelectFps(4);
  saved.SelectLanguage(29);
  saved.SetOffset(-20);
  saved.SetOffsetOr(10);
  saved.FontName = "Times New Roman";
  saved.FontStyle = kStyleBold | kStyleStrikeOut;
  saved.FontSize = 33;
  saved.FontCharset = 161;
  saved.SelectAlign(2);
  saved.SelectOutlineWidth(0);
  saved.Method = kMethodPcDvdSafe;
  saved.RefreshColorBoxes();
  saved.SelectColorAntialias(4);
  saved.SelectColorOutline(5);
  saved.SelectColorText(6);
  saved.ImagePALPath = "/pictures/my pal.bmp";
  saved.ImageNTSCPath = " /pictures/ntsc.bmp ";
  saved.WrapRows = true;
  SaveSettings(saved, path_);

  ConversionSettings loaded;
  LoadSettings(loaded, path_);
  EXPECT_EQ(loaded.Fps, 4);
  EXPECT_EQ(loaded.Language, 29);
  EXPECT_EQ(loaded.Offset, -20);
  EXPECT_EQ(loaded.OffsetOr, 10);
  EXPECT_EQ(loaded.FontName, "Times New Roman");
  EXPECT_EQ(loaded.FontStyle, kStyleBold | kStyleStrikeOut);
  EXPECT_EQ(loaded.FontSize, 33);
  EXPECT_EQ(loaded.FontCharset, 161);
  EXPECT_EQ(loaded.Align, 2);
  EXPECT_EQ(loaded.OutlineWidth, 0);
  EXPECT_EQ(loaded.Method, kMethodPcDvdSafe);
  EXPECT_TRUE(loaded.WrapRows);
  EXPECT_EQ(loaded.ImagePALPath, "/pictures/my pal.bmp");
  EXPECT_EQ(loaded.ImageNTSCPath, " /pictures/ntsc.bmp ");
  // The stored indices land in the boxes as they stand (the standard list of a fresh record)...
  EXPECT_FALSE(loaded.ColorText.Safe);
  EXPECT_EQ(loaded.ColorAntialias.ItemIndex, 4);
  EXPECT_EQ(loaded.ColorOutline.ItemIndex, 5);
  EXPECT_EQ(loaded.ColorText.ItemIndex, 6);
  // ...and the start's refill replaces them with 1, 0, 2 of the stored method's list.
  loaded.RefreshColorBoxes();
  EXPECT_TRUE(loaded.ColorText.Safe);
  EXPECT_EQ(loaded.ColorAntialias.ItemIndex, 1);
  EXPECT_EQ(loaded.ColorOutline.ItemIndex, 0);
  EXPECT_EQ(loaded.ColorText.ItemIndex, 2);
}

// A first start's file holds the Defaults with reading and wrapping on, and reads back as that start
// was, the unchosen language included; choosing one makes it a hint from then on.
TEST_F(SettingsFileTest, AFirstStartIsSavedAndReadBackAsItWas) {
  ConversionSettings first;
  LoadSettings(first, path_);
  SaveSettings(first, path_);
  const std::string text = ReadBytes(path_);
  for (const char* line :
       {"Fps=2\n", "Language=41\n", "FontName=Arial\n", "FontSize=20\n", "Offset=30\n", "OutlineWidth=1\n",
        "Method=2\n", "ReadRealWorldFiles=1\n", "WrapLongRows=1\n", "LanguageChosen=0\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  ConversionSettings again;
  LoadSettings(again, path_);
  EXPECT_TRUE(again.TolerantReader);
  EXPECT_TRUE(again.WrapRows);
  EXPECT_FALSE(again.LanguageHint);
  again.LanguageHint = true;
  SaveSettings(again, path_);
  ConversionSettings chosen;
  LoadSettings(chosen, path_);
  EXPECT_TRUE(chosen.LanguageHint);
}

// The reader's two keys join the file only once they are set, and then keep their place when cleared.
TEST_F(SettingsFileTest, ReadingKeysAreWrittenOnceSet) {
  ConversionSettings s;
  s.ResetToDefaults();
  SaveSettings(s, path_);
  EXPECT_EQ(ReadBytes(path_).find("ReadRealWorldFiles"), std::string::npos);
  EXPECT_EQ(ReadBytes(path_).find("Encoding"), std::string::npos);

  s.TolerantReader = true;
  s.Encoding = "windows-1251";
  SaveSettings(s, path_);
  ConversionSettings loaded;
  LoadSettings(loaded, path_);
  EXPECT_TRUE(loaded.TolerantReader);
  EXPECT_EQ(loaded.Encoding, "windows-1251");

  s.TolerantReader = false;
  s.Encoding.clear();
  SaveSettings(s, path_);
  EXPECT_NE(ReadBytes(path_).find("ReadRealWorldFiles=0\n"), std::string::npos);
  EXPECT_NE(ReadBytes(path_).find("Encoding=\n"), std::string::npos);
  loaded.TolerantReader = true;
  LoadSettings(loaded, path_);
  EXPECT_FALSE(loaded.TolerantReader);
  EXPECT_EQ(loaded.Encoding, "");
}

TEST_F(SettingsFileTest, LoadTakesEachKeyOrItsDefault) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // no file when empty
    std::function<void(const ConversionSettings&)> check;
  };
  const Case cases[] = {
      {"no file: a first start gets the Defaults with reading and wrapping on", std::nullopt,
       [](const ConversionSettings& s) {
         EXPECT_EQ(s.FpsText(), "25.000");
         EXPECT_EQ(s.LanguageText(), "el GREEK");
         EXPECT_EQ(s.Offset, 30);
         EXPECT_EQ(s.OffsetOr, -4);
         EXPECT_EQ(s.FontName, "Arial");
         EXPECT_EQ(s.FontSize, 20);
         EXPECT_EQ(s.FontCharset, 1);
         EXPECT_EQ(s.ColorAntialias.ItemIndex, 1);
         EXPECT_EQ(s.ColorOutline.ItemIndex, 0);
         EXPECT_EQ(s.ColorText.ItemIndex, 2);
         EXPECT_EQ(s.OutlineWidthPixels(), 3);
         EXPECT_EQ(s.Method, kMethodPcDvd);
         EXPECT_TRUE(s.TolerantReader);
         EXPECT_TRUE(s.WrapRows);
         // Greek was not chosen: detection gets no hint from it.
         EXPECT_FALSE(s.LanguageHint);
       }},
      {"an empty file keeps the values it always gave", "",
       [](const ConversionSettings& s) {
         EXPECT_EQ(s.FpsText(), "23.976");
         EXPECT_EQ(s.LanguageText(), "ab ABKHAZIAN");
         EXPECT_EQ(s.Offset, 0);
         EXPECT_EQ(s.OffsetOr, 0);
         EXPECT_EQ(s.FontName, "0");
         EXPECT_EQ(s.FontStyle, 0);
         EXPECT_EQ(s.FontSize, 0);
         EXPECT_EQ(s.FontCharset, 0);
         EXPECT_EQ(s.ColorAntialias.ItemIndex, 0);
         EXPECT_EQ(s.ColorOutline.ItemIndex, 0);
         EXPECT_EQ(s.ColorText.ItemIndex, 0);
         EXPECT_EQ(s.AlignText(), "center");
         EXPECT_EQ(s.OutlineWidth, 2);
         EXPECT_EQ(s.OutlineWidthPixels(), 4);
         EXPECT_EQ(s.Method, kMethodPc);
         EXPECT_EQ(s.ImagePALPath, "");
         EXPECT_EQ(s.ImageNTSCPath, "");
         EXPECT_FALSE(s.TolerantReader);
         EXPECT_FALSE(s.WrapRows);
         EXPECT_TRUE(s.LanguageHint);
       }},
      {"keys in small letters", "[settings]\nfps=3\nfontname=Verdana\nmethod=1\noffsetor=-6\n",
       [](const ConversionSettings& s) {
         EXPECT_EQ(s.Fps, 3);
         EXPECT_EQ(s.FontName, "Verdana");
         EXPECT_EQ(s.Method, kMethodDvd);
         EXPECT_EQ(s.OffsetOr, -6);
       }},
      {"values that are no whole numbers",
       "[Settings]\nFps=abc\nLanguage=99999999999\nOffset=1.5\nFontSize=\nFontCharset=x1\nAlign=2\n",
       [](const ConversionSettings& s) {
         EXPECT_EQ(s.Fps, 0);
         EXPECT_EQ(s.Language, 0);
         EXPECT_EQ(s.Offset, 0);
         EXPECT_EQ(s.FontSize, 0);
         EXPECT_EQ(s.FontCharset, 0);
         EXPECT_EQ(s.Align, 2);
       }},
      {"values brought into range", "[Settings]\nOffset=1000\nOffsetOr=5\nFontCharset=257\n",
       [](const ConversionSettings& s) {
         EXPECT_EQ(s.Offset, 520);
         EXPECT_EQ(s.OffsetOr, 6);
         EXPECT_EQ(s.FontCharset, 1);
       }},
      {"indices outside their lists", "[Settings]\nFps=7\nLanguage=136\nOutlineWidth=3\nMethod=4\n",
       [](const ConversionSettings& s) {
         EXPECT_EQ(s.Fps, 3);  // as it was before the load
         EXPECT_EQ(s.Language, -1);
         EXPECT_EQ(s.OutlineWidth, 2);
         EXPECT_EQ(s.Method, kMethodPcDvd);
       }},
      {"no entry", "[Settings]\nOutlineWidth=-1\nFps=-1\n",
       [](const ConversionSettings& s) {
         EXPECT_EQ(s.OutlineWidth, -1);
         EXPECT_EQ(s.Fps, -1);
       }},
      {"quotes inside a path", "[Settings]\nImagePALPath=\"/pics/a\"b.bmp\"\nImageNTSCPath=plain.bmp\n",
       [](const ConversionSettings& s) {
         EXPECT_EQ(s.ImagePALPath, "/pics/ab.bmp");
         EXPECT_EQ(s.ImageNTSCPath, "plain.bmp");
       }},
      {"CR LF lines and a UTF-8 signature",
       "\xEF\xBB\xBF[Settings]\r\nFontName=Arial Unicode\r\nFontSize=18\r\n",
       [](const ConversionSettings& s) {
         EXPECT_EQ(s.FontName, "Arial Unicode");
         EXPECT_EQ(s.FontSize, 18);
       }},
      {"garbage", std::string("\0\xFF[[=\n=\n[Settings\nFps\n\xC3", 23),
       [](const ConversionSettings& s) { EXPECT_EQ(s.FontName, "0"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path_);
    if (c.file) WriteBytes(path_, *c.file);
    ConversionSettings s;
    s.SelectFps(3);
    LoadSettings(s, path_);
    c.check(s);
  }
}

TEST_F(SettingsFileTest, SaveKeepsWhatOthersWrote) {
  WriteBytes(path_,
             "; written by hand\n"
             "[Other]\n"
             "x=1\n"
             "\n"
             "[settings]\n"
             "fps=0\n"
             "Extra=keep me\n");
  ConversionSettings s;
  s.ResetToDefaults();
  SaveSettings(s, path_);
  const std::string text = ReadBytes(path_);
  EXPECT_NE(text.find("; written by hand\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Other]\nx=1\n"), std::string::npos) << text;
  // The existing spellings stay; the value is the new one; the new keys follow the old ones.
  EXPECT_NE(text.find("[settings]\nfps=2\nExtra=keep me\nLanguage=41\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Fps="), std::string::npos) << text;

  ConversionSettings loaded;
  LoadSettings(loaded, path_);
  EXPECT_EQ(loaded.Fps, 2);
  EXPECT_EQ(loaded.FontName, "Arial");
}

TEST_F(SettingsFileTest, AFontNameWithALineBreakStaysOneValue) {
  ConversionSettings s;
  s.ResetToDefaults();
  s.FontName = "Evil\nMethod=0";
  SaveSettings(s, path_);
  ConversionSettings loaded;
  LoadSettings(loaded, path_);
  EXPECT_EQ(loaded.FontName, "Evil\nMethod=0");
  EXPECT_EQ(loaded.Method, kMethodPcDvd);
}

// A value over several lines reads the same after a save, whatever the line ends: a here-document with
// CR LF lines, and one that never meets its closing tag and runs into lines of mixed ends, where
// SimpleIni keeps a CR that a saved here-document then loses.
TEST_F(SettingsFileTest, AValueOverSeveralLinesReadsTheSameAfterASave) {
  struct Case {
    const char* name;
    const char* file;
  } const cases[] = {
      {"CR LF lines", "[Settings]\r\nFontName=<<<END\r\nLine one\r\nLine two\r\nEND\r\nFps=2\r\n"},
      {"no closing tag, mixed line ends", "[Settings]\nFontName=<<<ENd\nEND\nX\nfpsgs]\r\nFps=2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path_, c.file);
    ConversionSettings loaded;
    LoadSettings(loaded, path_);
    EXPECT_EQ(loaded.FontName.find('\r'), std::string::npos);
    SaveSettings(loaded, path_);
    ConversionSettings again;
    LoadSettings(again, path_);
    EXPECT_EQ(again.FontName, loaded.FontName);
  }
}

// Font names the file's here-documents cannot hold as they are: saving one keeps every other key and
// writes it as it will read back, and a second save changes nothing more.
TEST_F(SettingsFileTest, AFontNameThatLooksLikeHereDocumentSyntaxKeepsTheOtherKeys) {
  struct Case {
    const char* font_name;
    const char* reads_back;
  } const cases[] = {
      {"<<<END", "<<END"},  // would open a here-document and take the keys after it in
      {"<<<<x", "<<x"},
      {"a\nEND_OF_TEXT\nFontSize=9", "a\n END_OF_TEXT\nFontSize=9"},  // would close the value early
      {"a\nend_of_text  \nb", "a\n end_of_text  \nb"},
      {"<<<a\nb", "<<<a\nb"},  // a here-document's first line may begin so
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font_name);
    ConversionSettings s;
    s.ResetToDefaults();
    s.FontName = c.font_name;
    s.FontSize = 33;
    SaveSettings(s, path_);
    ConversionSettings loaded;
    LoadSettings(loaded, path_);
    EXPECT_EQ(loaded.FontName, c.reads_back);
    EXPECT_EQ(loaded.FontSize, 33);
    EXPECT_EQ(loaded.Method, kMethodPcDvd);
    SaveSettings(loaded, path_);
    ConversionSettings again;
    LoadSettings(again, path_);
    EXPECT_EQ(again.FontName, loaded.FontName);
  }
}

// Another program's value that would read as the start of a here-document (here the one line of a
// here-document) is written back so that it cannot take our section in.
TEST_F(SettingsFileTest, AnotherSectionsValueCannotSwallowOurs) {
  WriteBytes(path_, "[Other]\nname=<<<T\n<<<x\nT\n");
  ConversionSettings s;
  s.ResetToDefaults();
  s.FontSize = 33;
  SaveSettings(s, path_);
  ConversionSettings loaded;
  LoadSettings(loaded, path_);
  EXPECT_EQ(loaded.FontSize, 33);
  EXPECT_EQ(loaded.FontName, "Arial");
  EXPECT_NE(ReadBytes(path_).find("[Other]\nname=<<x\n"), std::string::npos);
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenIsAnError) {
  WriteBytes(dir_ / "plain", "not a directory");
  std::filesystem::create_directory(dir_ / "QuilldeckSettings.ini");
  struct Case {
    std::string path;
    const char* message;
  } cases[] = {
      {dir_ / "plain/QuilldeckSettings.ini", "Not a directory"},
      {dir_ / "missing/QuilldeckSettings.ini", "File not found"},
      {dir_ / "QuilldeckSettings.ini", "Is a directory"},
  };
  ConversionSettings s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      SaveSettings(s, c.path);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.path(), c.path);
    }
    // Loading from the same place is no error: the start goes on with the defaults.
    EXPECT_NO_THROW(LoadSettings(s, c.path));
  }
}

TEST_F(SettingsFileTest, ASavedLinkStaysALink) {
  const std::string real = dir_ / "real.ini";
  WriteBytes(real, "[Settings]\nFps=0\n");
  std::filesystem::create_symlink(real, path_);
  ConversionSettings s;
  s.ResetToDefaults();
  SaveSettings(s, path_);
  EXPECT_TRUE(std::filesystem::is_symlink(path_));
  EXPECT_NE(ReadBytes(real).find("Fps=2\n"), std::string::npos);
}

TEST_F(SettingsFileTest, DvdOptionsAreWrittenOnceUsedAndReadBack) {
  ConversionSettings s;
  s.ResetToDefaults();
  SaveSettings(s, path_);
  const std::string plain = ReadBytes(path_);
  EXPECT_EQ(plain.find("Forced"), std::string::npos);

  s.Anamorphic = true;
  SaveSettings(s, path_);
  EXPECT_EQ(ReadBytes(path_), plain + "Anamorphic16x9=1\n");
  ConversionSettings loaded;
  LoadSettings(loaded, path_);
  EXPECT_TRUE(loaded.Anamorphic);
  EXPECT_FALSE(loaded.Forced);
  EXPECT_FALSE(loaded.PaletteFile);

  // Switched off again, the stored key says so.
  s.Anamorphic = false;
  s.Forced = s.PaletteFile = true;
  SaveSettings(s, path_);
  EXPECT_EQ(ReadBytes(path_), plain + "Anamorphic16x9=0\nForcedSubtitles=1\nDvdauthorPaletteFile=1\n");
  LoadSettings(loaded, path_);
  EXPECT_FALSE(loaded.Anamorphic);
  EXPECT_TRUE(loaded.Forced);
  EXPECT_TRUE(loaded.PaletteFile);
}

}  // namespace
}  // namespace quilldeck
