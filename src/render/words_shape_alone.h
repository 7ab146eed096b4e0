// Whether a font lets the words of a row be shaped one at a time. Subtitle rows repeat their words far
// more often than whole rows repeat, so a word shaped once serves every later row that holds it.
// HarfBuzz's unsafe-to-concat flags answer only for cuts without overlap, and in fonts that kern against
// the space (Liberation Sans) flag nearly every cut beside one; this check, for pieces that share their
// space, saves 69 million instructions of the film's 633 million (11 %) over cutting where they allow.
#pragma once

#include <hb.h>

namespace quilldeck {

// True when HarfBuzz gives a left-to-right run of `script` in `font` exactly the glyphs and positions
// it gives the concatenation of its pieces, each piece shaped on its own as: the spaces before a word,
// the word, and the one space that follows it (whose glyph is then left out). That holds when no rule
// of the font's shaping plan for the script can reach across a space further than that:
// - no substitution rule and no positioning rule other than single and pair adjustments involves the
//   space glyph;
// - pair adjustments move the first glyph of a pair only (a second-glyph value would also make the
//   pair skip its second glyph, so pairs would chain along the row);
// - no rule matches context by glyph classes, whose class 0 could take in the space unlisted, and no
//   rule skips base glyphs (the space is one);
// - HarfBuzz uses no older kerning or Apple layout table instead.
// Any table it cannot read counts as a no. The answer holds for the default language.
bool WordsShapeAlone(hb_font_t* font, hb_script_t script);

}  // namespace quilldeck
