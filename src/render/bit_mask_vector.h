// DilateSquare's two passes in AVX-512 vector code, eight words at a time. Only DilateSquare calls it,
// and only after UsesVectorPath() said yes.
#pragma once

#include <cstdint>

namespace quilldeck::detail {

// `rows` rows of `words` words each, stored one after the other, in `in`, `scratch` and `out` alike;
// 1 <= reach < 64. Writes every word of `scratch` and `out`, growing bits past the last column as the
// portable passes do (the caller clears them).
void DilateSquareVector(const uint64_t* in, int words, int rows, int reach, uint64_t* scratch, uint64_t* out);

// One row of a line's rings painted into its three layers, `words` words, eight at a time: within
// `outer` every earlier layer gives way, `glyphs` take the text layer, the rest of `inner` the antialias
// layer and the rest of `outer` the outline layer. The last word keeps only `last_columns` of `outer`.
void PaintRingsVector(const uint64_t* glyphs, const uint64_t* inner, const uint64_t* outer, int words,
                      uint64_t last_columns, uint64_t* text, uint64_t* antialias, uint64_t* outline);

}  // namespace quilldeck::detail
