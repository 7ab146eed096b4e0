// The layer coder's rows in AVX-512 vector code, for processors that have it. Only the sub-picture
// encoder calls it, and only after UsesVectorPath() said yes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quilldeck::detail {

// Words of run starts and value planes per row: 12 x 64 columns cover the 720 of a row.
inline constexpr int kRunCoderWords = 12;

// Codes one row of layer masks (twelve words each of text, antialias and outline) into `out`: the
// row's code words, the pad nibble and the end-of-line code, exactly as the portable layer coder does.
// `planes` gives, for the background, text, antialias and outline in that order, four words that are
// all ones or all zero: colour class bit 0, class bit 1, pixel value bit 0, value bit 1. Layers of
// equal colour share a class, and a run breaks wherever the class changes. Returns the bytes written
// (at most 362).
size_t CodeLayerRowVector(const uint64_t* text, const uint64_t* antialias, const uint64_t* outline,
                          const uint64_t (*planes)[4], uint8_t* out);

}  // namespace quilldeck::detail
