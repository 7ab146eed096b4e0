#include "render/words_shape_alone.h"

#include <gtest/gtest.h>
#include <hb.h>

#include <memory>
#include <string>

#include "render/font_match.h"

namespace quilldeck {
namespace {

struct FontDeleter {
  void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};

std::unique_ptr<hb_font_t, FontDeleter> OpenFont(const std::string& family) {
  const FontMatch match = MatchFont(family, false, false, 1);
  hb_blob_t* blob = hb_blob_create_from_file(match.File.c_str());
  hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(match.FaceIndex));
  hb_blob_destroy(blob);
  std::unique_ptr<hb_font_t, FontDeleter> font(hb_font_create(face));
  hb_face_destroy(face);
  return font;
}

// What the check reads in the installed fonts: Liberation Sans kerns A, T and Y against the space, but
// only with values on a pair's first glyph, so its words may be shaped alone; DejaVu Sans has a context
// rule matched by glyph classes, which could take in the space unlisted, so it may not; a face HarfBuzz
// cannot read (no space glyph found) may not either.
TEST(WordsShapeAlone, ReadsTheInstalledFontsRules) {
  struct Case {
    const char* family;
    hb_script_t script;
    bool alone;
  } const cases[] = {
      {"Arial", HB_SCRIPT_LATIN, true},            // Liberation Sans
      {"Arial", HB_SCRIPT_GREEK, true},            //
      {"Nimbus Sans", HB_SCRIPT_LATIN, true},      // OpenType CFF
      {"DejaVu Sans", HB_SCRIPT_LATIN, false},     //
      {"DejaVu Sans", HB_SCRIPT_CYRILLIC, false},  //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    EXPECT_EQ(WordsShapeAlone(OpenFont(c.family).get(), c.script), c.alone);
  }
  EXPECT_FALSE(WordsShapeAlone(hb_font_get_empty(), HB_SCRIPT_LATIN));
}

}  // namespace
}  // namespace quilldeck
