// Choosing a font file for a typeface name, a style and a Windows character-set number, through
// fontconfig.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace quilldeck {

struct FontMatch {
  std::string File;
  int FaceIndex = 0;
  std::string Family;            // the family fontconfig chose ("Liberation Sans" for "Arial")
  bool SyntheticBold = false;    // bold wanted but the chosen face is not bold
  bool SyntheticItalic = false;  // italic wanted but the chosen face is upright
  bool Remembered = false;       // given from the file of remembered answers, not by fontconfig now
};

// The question MatchFont asks fontconfig, and the part of its answer worth remembering.
struct FontQuery {
  std::string Family;
  bool Bold = false;
  bool Italic = false;
  std::string Language;
  bool operator==(const FontQuery&) const = default;
};

struct FontAnswer {
  std::string File;
  int FaceIndex = 0;
  std::string Family;
  bool operator==(const FontAnswer&) const = default;
};

// Answers kept between runs, asked before fontconfig (the command-line program keeps them in a file:
// app/remembered_fonts.h). MatchFont calls it under its lock, one call at a time. Its failures only
// cost time: whatever it throws, fontconfig answers.
class FontAnswerStore {
 public:
  virtual ~FontAnswerStore() = default;
  // The remembered answer, if it is still the one fontconfig would give.
  virtual std::optional<FontAnswer> Find(const FontQuery& query) = 0;
  // Keeps an answer fontconfig has just given from its current configuration.
  virtual void Remember(const FontQuery& query, const FontAnswer& answer) = 0;
};

// Installs the store MatchFont asks first; null, the default, remembers nothing.
void SetFontAnswerStore(std::unique_ptr<FontAnswerStore> store);

enum class FontMatchSource {
  kAny,             // a remembered answer if there is a valid one, else fontconfig's
  kFontconfigOnly,  // fontconfig's answer now (after a remembered file turned out unreadable)
};

// The language fontconfig is told to prefer for a Windows character-set number ("" when the number
// names no particular script: ANSI, DEFAULT, SYMBOL...).
const char* CharsetLanguage(int charset);

// The best installed face; an unknown name gives fontconfig's default face. Whether the face really
// is bold or italic is for the caller to read from the face itself: fontconfig reports a regular face
// chosen for a bold request as bold when its configuration asks for synthetic emboldening. Throws
// Error when no font is installed at all.
FontMatch MatchFont(const std::string& family, bool bold, bool italic, int charset,
                    FontMatchSource source = FontMatchSource::kAny);

}  // namespace quilldeck
