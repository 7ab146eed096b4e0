// Choosing a font file for a typeface name, a style and a Windows character-set number, through
// fontconfig.
#pragma once

#include <string>
#include <string_view>

namespace quilldeck {

struct FontMatch {
  std::string File;
  int FaceIndex = 0;
  std::string Family;            // the family fontconfig chose ("Liberation Sans" for "Arial")
  bool SyntheticBold = false;    // bold wanted but the chosen face is not bold
  bool SyntheticItalic = false;  // italic wanted but the chosen face is upright
  bool Remembered = false;       // given from the file of remembered answers, not by fontconfig now
};

// Where the font choices are remembered between runs (see font_match_cache.h); empty, the default,
// remembers none. Called before anything in the process uses fontconfig: a configuration file changed
// after this call keeps the answers from being stored, since fontconfig may have read it before.
void SetFontMatchCacheFile(std::string path);

// The file of remembered choices for a program: $XDG_CACHE_HOME/quilldeck/PROGRAM.fonts, or under
// ~/.cache; empty when neither folder is known.
std::string DefaultFontMatchCacheFile(std::string_view program);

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
