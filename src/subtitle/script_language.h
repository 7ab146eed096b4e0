// The language a subtitle's letters name by their script alone: Greek, Hebrew, Thai, Korean, Japanese
// (kana), Georgian and Armenian are each written by one language in subtitles; Latin, Cyrillic, Arabic
// and Chinese characters are not, and name none.
#pragma once

#include <string_view>

#include "subtitle/subtitle.h"

namespace quilldeck {

struct ScriptLanguage {
  std::string_view Code;    // two-letter code of the language list; empty when no script names one
  std::string_view Script;  // "Greek", "Japanese kana"...
};

// The script that holds more than half of the text's letters, when it names one language. Chinese
// characters count for Japanese when the text also has kana, and for Korean when it has Hangul.
ScriptLanguage LanguageFromScript(std::string_view utf8);

// The same over every row of a loaded subtitle.
ScriptLanguage LanguageFromScript(const TSubtitle& subtitle);

}  // namespace quilldeck
