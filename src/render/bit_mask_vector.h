// DilateSquare's two passes in AVX-512 vector code, eight words at a time. Only DilateSquare calls it,
// and only after UsesVectorPath() said yes.
#pragma once

#include <cstdint>

namespace quilldeck::detail {

// `rows` rows of `words` words each, stored one after the other, in `in`, `scratch` and `out` alike;
// 1 <= reach < 64. Writes every word of `scratch` and `out`, growing bits past the last column as the
// portable passes do (the caller clears them).
void DilateSquareVector(const uint64_t* in, int words, int rows, int reach, uint64_t* scratch, uint64_t* out);

}  // namespace quilldeck::detail
