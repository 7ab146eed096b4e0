// The language a subtitle's script names: one script of one language holding most of the letters names
// it; mixed rows, Latin, Cyrillic and Chinese name none (the run then labels the stream English).
#include "subtitle/script_language.h"

#include <gtest/gtest.h>

#include <string>

namespace quilldeck {
namespace {

TEST(ScriptLanguageTest, OneScriptOfOneLanguageNamesIt) {
  struct Case {
    std::string name;
    std::string text;
    std::string_view code;
  };
  const Case cases[] = {
      {"Greek", "Καλημέρα, τι κάνεις; 12:00", "el"},
      {"Greek with a name in Latin letters", "Ο Nick είπε καλημέρα σε όλους", "el"},
      {"Hebrew", "שלום עולם!", "he"},
      {"Thai", "สวัสดีครับ", "th"},
      {"Korean", "안녕하세요, 세계", "ko"},
      {"Japanese: kana with kanji", "今日は雨が降っています。", "ja"},
      {"Japanese: half-width katakana", "ｱｲｳｴｵ", "ja"},
      {"Georgian", "გამარჯობა", "ka"},
      {"Armenian", "Բարև Ձեզ", "hy"},
      {"English", "Good morning, everyone.", ""},
      {"Russian", "Доброе утро", ""},
      {"Arabic", "صباح الخير", ""},
      {"Chinese without kana", "今天下雨了。", ""},
      {"English with one Greek word", "The word is λόγος, they said", ""},
      {"only digits and signs", "1234 -- !!! ...", ""},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LanguageFromScript(c.text).Code, c.code);
  }
}

TEST(ScriptLanguageTest, EveryRowOfTheSubtitleCounts) {
  TSubtitle subtitle;
  subtitle.AddLine(0, 1000, "OK", "", "");
  subtitle.AddLine(2000, 3000, "Ναι", "Όχι", "Ίσως");
  EXPECT_EQ(LanguageFromScript(subtitle).Code, "el");
  EXPECT_EQ(LanguageFromScript(subtitle).Script, "Greek");
  TSubtitle english;
  english.AddLine(0, 1000, "Yes, no, maybe", "Ναι", "");
  EXPECT_EQ(LanguageFromScript(english).Code, "");
}

}  // namespace
}  // namespace quilldeck
