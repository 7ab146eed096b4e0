// Choosing a font file for a typeface name, a style and a Windows character-set number, through
// fontconfig.
#pragma once

#include <string>

namespace quilldeck {

struct FontMatch {
  std::string File;
  int FaceIndex = 0;
  std::string Family;            // the family fontconfig chose ("Liberation Sans" for "Arial")
  bool SyntheticBold = false;    // bold wanted but the chosen face is not bold
  bool SyntheticItalic = false;  // italic wanted but the chosen face is upright
};

// The language fontconfig is told to prefer for a Windows character-set number ("" when the number
// names no particular script: ANSI, DEFAULT, SYMBOL...).
const char* CharsetLanguage(int charset);

// The best installed face; an unknown name gives fontconfig's default face. Whether the face really
// is bold or italic is for the caller to read from the face itself: fontconfig reports a regular face
// chosen for a bold request as bold when its configuration asks for synthetic emboldening. Throws
// Error when no font is installed at all.
FontMatch MatchFont(const std::string& family, bool bold, bool italic, int charset);

}  // namespace quilldeck
